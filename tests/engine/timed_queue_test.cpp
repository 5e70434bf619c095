#include "engine/platform/timed_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Everything due before limitUs, as (due, message) in delivery order; resets as message 0.
std::vector<std::pair<int64_t, uint32_t>> Deliver(TimedQueue& queue, int64_t limitUs) {
  queue.Drain();
  std::vector<std::pair<int64_t, uint32_t>> out;
  TimedQueue::Item item;
  while (queue.PopDue(limitUs, item)) out.push_back({item.dueUs, item.kind == TimedQueue::Kind::Reset ? 0u : item.message});
  return out;
}

using Delivered = std::vector<std::pair<int64_t, uint32_t>>;

}  // namespace

TEST(TimedQueue, DeliversByDueTimeWithEqualTimesInPostingOrderAndKeepsWhatIsNotDueYet) {
  TimedQueue queue(16);
  queue.Post(300, 3);
  queue.Post(100, 1);
  queue.Post(200, 21);
  queue.Post(200, 22);
  queue.Post(200, 23);
  queue.Post(500, 5);
  EXPECT_EQ(Deliver(queue, 300), (Delivered{{100, 1}, {200, 21}, {200, 22}, {200, 23}}));
  queue.Post(250, 25);  // late: leaves first at the next delivery
  EXPECT_EQ(Deliver(queue, 1000), (Delivered{{250, 25}, {300, 3}, {500, 5}}));
  EXPECT_EQ(queue.Scheduled(), 0u);
}

TEST(TimedQueue, WithdrawalTakesOnlyEarlierPostsFromItsTimeOnAndNeverAReset) {
  TimedQueue queue(16);
  queue.Post(100, 1);
  queue.Post(200, 2);
  queue.PostReset(150);
  queue.Post(300, 3);
  queue.PostWithdraw(200);  // a track muted at 200: what waits from 200 on goes
  queue.Post(250, 4);       // handed over again after the withdrawal
  EXPECT_EQ(Deliver(queue, 1000), (Delivered{{100, 1}, {150, 0}, {250, 4}}));

  queue.Post(400, 5);
  queue.Post(600, 6);
  queue.PostWithdraw(TimedQueue::kEverything);  // stop: everything waiting goes
  EXPECT_TRUE(Deliver(queue, 1000).empty());
  EXPECT_EQ(queue.ResetsPosted(), 1u);
  EXPECT_EQ(queue.ResetsDelivered(), 1u);
}

TEST(TimedQueue, AFullQueueDropsAndCountsInsteadOfWaiting) {
  // Nothing drains it (a server that died): posting returns at once, past capacity it drops.
  TimedQueue queue(4);
  int taken = 0;
  for (int i = 0; i < 10; ++i) taken += queue.Post(i, static_cast<uint32_t>(i));
  EXPECT_EQ(taken, 4);
  EXPECT_EQ(queue.Dropped(), 6u);
  EXPECT_EQ(Deliver(queue, 100).size(), 4u);
  // Drained, it takes messages again; a schedule already full drops what it cannot hold.
  for (int i = 0; i < 4; ++i) queue.Post(1000 + i, 1);
  queue.Drain();
  for (int i = 0; i < 4; ++i) queue.Post(2000 + i, 2);
  queue.Drain();
  EXPECT_EQ(queue.Scheduled(), 4u);
  EXPECT_EQ(queue.Dropped(), 10u);
}
