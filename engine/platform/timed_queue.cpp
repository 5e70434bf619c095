/*
 * Passes commands from many senders through a ring to one deliverer, which sorts them by due time
 * in a heap. Push fills the ring, Drain empties it into the heap and PopDue takes items from
 * there, so a posted message can come out only after a Drain.
 */
#include "engine/platform/timed_queue.h"

#include <algorithm>

// One ring slot always stays empty to tell full from empty, hence the extra one.
TimedQueue::TimedQueue(size_t capacity) : ring(capacity + 1), heapCapacity(capacity) { heap.reserve(capacity); }

bool TimedQueue::Push(const Slot& slot) {
  std::lock_guard<std::mutex> lock(producerMutex);
  size_t h = head.load(std::memory_order_relaxed);
  size_t next = (h + 1) % ring.size();
  if (next == tail.load(std::memory_order_acquire)) {
    if (slot.command == Command::Message) dropped.fetch_add(1);
    return false;
  }
  ring[h] = slot;
  // Publishes the slot: Drain's acquire load of head then sees its contents.
  head.store(next, std::memory_order_release);
  return true;
}

bool TimedQueue::Post(int64_t dueUs, uint32_t message) { return Push(Slot{dueUs, message, Command::Message}); }

bool TimedQueue::PostWithdraw(int64_t fromUs) { return Push(Slot{fromUs, 0, Command::Withdraw}); }

bool TimedQueue::PostReset(int64_t nowUs) {
  if (!Push(Slot{nowUs, 0, Command::Reset})) return false;
  resetsPosted.fetch_add(1);
  return true;
}

void TimedQueue::Drain() {
  size_t t = tail.load(std::memory_order_relaxed);
  const size_t h = head.load(std::memory_order_acquire);
  while (t != h) {
    const Slot& slot = ring[t];
    if (slot.command == Command::Withdraw) {
      // Later posts are not in the heap yet, so they survive; resets are kept too.
      auto kept = std::remove_if(heap.begin(), heap.end(),
                                 [&](const Item& i) { return i.kind == Kind::Message && i.dueUs >= slot.dueUs; });
      if (kept != heap.end()) {
        heap.erase(kept, heap.end());
        std::make_heap(heap.begin(), heap.end(), Later);
      }
    } else if (heap.size() >= heapCapacity) {
      if (slot.command == Command::Message) dropped.fetch_add(1);
      else resetsDelivered.fetch_add(1);  // never waited for: it cannot happen
    } else {
      heap.push_back(
          Item{slot.dueUs, nextOrder++, slot.message, slot.command == Command::Reset ? Kind::Reset : Kind::Message});
      std::push_heap(heap.begin(), heap.end(), Later);
    }
    t = (t + 1) % ring.size();
  }
  // Released only after the slots are read, so no producer overwrites one still in use.
  tail.store(t, std::memory_order_release);
}

bool TimedQueue::PopDue(int64_t limitUs, Item& item) {
  // The limit is exclusive: an item due at 1000 stays for limit 1000 and leaves for 1001.
  if (heap.empty() || heap.front().dueUs >= limitUs) return false;
  std::pop_heap(heap.begin(), heap.end(), Later);
  item = heap.back();
  heap.pop_back();
  if (item.kind == Kind::Reset) resetsDelivered.fetch_add(1);
  return true;
}
