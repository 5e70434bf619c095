/*
 * Runs timers on a simulated millisecond clock, calling the callbacks inside Advance on its
 * caller's thread. Both start methods store a deadline through Add. Advance searches the list
 * afresh after each callback, so timers that a callback starts or kills count within the same
 * call.
 */
#include "engine/platform/manual_timer_service.h"

#include <algorithm>

void ManualTimerService::GetCaps(uint32_t& minP, uint32_t& maxP) {
  minP = minPeriod;
  maxP = maxPeriod;
}

int ManualTimerService::BeginPeriod(uint32_t) {
  ++heldPeriods;
  return 1;
}

void ManualTimerService::EndPeriod(uint32_t) { --heldPeriods; }

TimerId ManualTimerService::StartOneShot(Milliseconds delay, uint32_t, TimerCallback callback) {
  return Add(static_cast<uint32_t>(delay.count()), 0, std::move(callback));
}

TimerId ManualTimerService::StartPeriodic(Milliseconds period, uint32_t, TimerCallback callback) {
  const uint32_t periodMs = static_cast<uint32_t>(period.count());
  // A period of 0 becomes 1, since Add's period 0 marks a one-shot.
  return Add(periodMs == 0 ? 1 : periodMs, periodMs == 0 ? 1 : periodMs, std::move(callback));
}

TimerId ManualTimerService::Add(uint32_t delayMs, uint32_t period, TimerCallback callback) {
  if (!callback) return 0;
  // A countdown of 2 lets one start through and fails the second, then stays off at 0.
  if (failCountdown > 0 && --failCountdown == 0) return 0;
  uint32_t base = inCallback ? runningDeadline : now.load();
  TimerId id = nextId++;
  timers.push_back(
      Timer{id, base + delayMs, nextOrder++, period, std::make_shared<TimerCallback>(std::move(callback))});
  return id;
}

void ManualTimerService::Kill(TimerId id) {
  timers.erase(std::remove_if(timers.begin(), timers.end(), [id](const Timer& t) { return t.id == id; }), timers.end());
}

void ManualTimerService::Advance(Milliseconds by) {
  uint32_t target = now + static_cast<uint32_t>(by.count());
  for (;;) {
    auto next = std::min_element(timers.begin(), timers.end(), [](const Timer& a, const Timer& b) {
      return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
    });
    if (next == timers.end() || next->deadline > target) break;
    now = std::max(now.load(), next->deadline);
    uint32_t deadline = next->deadline;
    // Shared ownership keeps the running callback alive if it kills its own timer or a start
    // reallocates the list.
    std::shared_ptr<TimerCallback> callback = next->callback;
    if (next->period > 0) {
      // Rescheduled from the deadline: period 10 advanced from 0 by 35 fires at 10, 20 and 30,
      // leaving 40.
      next->deadline += next->period;
      next->order = nextOrder++;
    } else {
      timers.erase(next);
    }
    bool outer = inCallback;
    uint32_t outerDeadline = runningDeadline;
    inCallback = true;
    runningDeadline = deadline;
    (*callback)();
    inCallback = outer;
    runningDeadline = outerDeadline;
  }
  now = target;
}
