#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/timer_service.h"

// A timer service whose clock moves only when told to: Advance runs every callback that falls
// due, each at its own deadline, on the calling thread. For tests of timed behaviour.
class ManualTimerService : public TimerService {
public:
  explicit ManualTimerService(Milliseconds start = Milliseconds(1000)) : now(static_cast<uint32_t>(start.count())) {}

  WrappingMilliseconds NowMs() override { return WrappingMilliseconds(now.load()); }
  void GetCaps(uint32_t& minPeriod, uint32_t& maxPeriod) override;
  int BeginPeriod(uint32_t period) override;
  void EndPeriod(uint32_t period) override;
  TimerId StartOneShot(Milliseconds delay, uint32_t resolution, TimerCallback callback) override;
  TimerId StartPeriodic(Milliseconds period, uint32_t resolution, TimerCallback callback) override;
  void Kill(TimerId id) override;

  // Moves the clock forward by `by`, running due callbacks in deadline order (ties in creation
  // order) with the clock set to each deadline.
  void Advance(Milliseconds by);
  // Timers waiting to run.
  int ActiveTimers() const { return static_cast<int>(timers.size()); }
  // Periods currently raised by BeginPeriod and not yet released.
  int HeldPeriods() const { return heldPeriods; }
  // The n-th timer creation from now (1: the next one) fails.
  void FailStartNumber(int n) { failCountdown = n; }

  uint32_t minPeriod = 1;
  uint32_t maxPeriod = 1000000;

private:
  struct Timer {
    TimerId id;
    uint32_t deadline;
    uint64_t order;
    uint32_t period;
    std::shared_ptr<TimerCallback> callback;
  };
  TimerId Add(uint32_t delayMs, uint32_t period, TimerCallback callback);

  std::atomic<uint32_t> now;  // read by ports on other threads
  std::vector<Timer> timers;
  TimerId nextId = 1;
  uint64_t nextOrder = 0;
  bool inCallback = false;
  uint32_t runningDeadline = 0;
  int heldPeriods = 0;
  int failCountdown = 0;
};
