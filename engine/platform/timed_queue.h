#pragma once
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

// What a timed output holds between the threads that send and the one real-time thread (a JACK
// process callback, an audio callback) that delivers. Senders post without ever waiting for the
// deliverer: a full queue drops the message and counts it. The deliverer drains what was posted
// into a schedule ordered by due time (equal times in posting order) and takes out what falls
// due. Nothing allocates after construction.
class TimedQueue {
public:
  enum class Kind : uint8_t { Message, Reset };
  struct Item {
    int64_t dueUs;
    uint64_t order;
    uint32_t message;
    Kind kind;
  };
  static constexpr int64_t kEverything = std::numeric_limits<int64_t>::min();

  explicit TimedQueue(size_t capacity = 8192);
  TimedQueue(const TimedQueue&) = delete;
  TimedQueue& operator=(const TimedQueue&) = delete;

  // ---- any thread ---------------------------------------------------------------------------
  // One message due at dueUs. 0 when the queue was full and it was dropped.
  bool Post(int64_t dueUs, uint32_t message);
  // Drops every message posted before this call that is due at or after fromUs.
  bool PostWithdraw(int64_t fromUs);
  // A reset, delivered in due order at nowUs, after what was due before it.
  bool PostReset(int64_t nowUs);
  // Messages dropped because the queue or the schedule was full.
  uint64_t Dropped() const { return dropped.load(); }
  // The deliverer counts a message it could not hand on.
  void CountDropped() { dropped.fetch_add(1); }
  // Resets taken out by the deliverer so far.
  uint64_t ResetsDelivered() const { return resetsDelivered.load(); }
  uint64_t ResetsPosted() const { return resetsPosted.load(); }

  // ---- the delivering thread only -----------------------------------------------------------
  // Moves everything posted so far into the schedule, applying withdrawals in posting order.
  void Drain();
  // The next scheduled item due before limitUs; false when there is none.
  bool PopDue(int64_t limitUs, Item& item);
  // Scheduled items, for inspection.
  size_t Scheduled() const { return heap.size(); }

private:
  enum class Command : uint8_t { Message, Withdraw, Reset };
  struct Slot {
    int64_t dueUs;
    uint32_t message;
    Command command;
  };
  bool Push(const Slot& slot);
  static bool Later(const Item& a, const Item& b) { return a.dueUs != b.dueUs ? a.dueUs > b.dueUs : a.order > b.order; }

  // Single-consumer ring; producers take a short lock among themselves only.
  std::mutex producerMutex;
  std::vector<Slot> ring;
  std::atomic<size_t> head{0};  // next slot to write (producers)
  std::atomic<size_t> tail{0};  // next slot to read (deliverer)
  std::vector<Item> heap;       // min-heap on (dueUs, order)
  size_t heapCapacity;
  uint64_t nextOrder = 0;
  std::atomic<uint64_t> dropped{0};
  std::atomic<uint64_t> resetsPosted{0};
  std::atomic<uint64_t> resetsDelivered{0};
};
