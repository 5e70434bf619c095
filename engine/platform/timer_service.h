#pragma once
#include <cstdint>
#include <functional>

#include "model/time_units.h"

using TimerId = uint32_t;  // 0 = no timer
using TimerCallback = std::function<void()>;
// Milliseconds of a 32-bit clock: arithmetic on it wraps as the clock does.
using WrappingMilliseconds = std::chrono::duration<uint32_t, std::milli>;

// Multimedia-style timers and a millisecond clock. Every callback runs on one timer thread,
// one after the other, so no two callbacks of one service ever run at the same time.
class TimerService {
public:
  virtual ~TimerService() = default;
  // Milliseconds of a monotonic clock (wraps after 49 days, like any 32-bit ms clock).
  virtual WrappingMilliseconds NowMs() = 0;
  // Microseconds of the same clock (not wrapping), the time base of MidiOutPort::SendAt.
  virtual Microseconds NowUs() { return Microseconds(static_cast<int64_t>(NowMs().count()) * 1000); }
  // The finest and coarsest timer period in ms (a resolution setting, as BeginPeriod takes it).
  virtual void GetCaps(uint32_t& minPeriod, uint32_t& maxPeriod) = 0;
  // Raises the timer resolution for the duration of playback; 1 on success.
  virtual int BeginPeriod(uint32_t period) = 0;
  virtual void EndPeriod(uint32_t period) = 0;
  // Runs the callback once after `delay`. Created from inside a callback of this service, the
  // deadline counts from that callback's own deadline, so re-armed timers keep a steady grid.
  // `resolution` is a period in ms as BeginPeriod takes it. 0 on failure.
  virtual TimerId StartOneShot(Milliseconds delay, uint32_t resolution, TimerCallback callback) = 0;
  // Runs the callback every `period` on absolute deadlines. 0 on failure.
  virtual TimerId StartPeriodic(Milliseconds period, uint32_t resolution, TimerCallback callback) = 0;
  // Removes a timer. Called from another thread while its callback runs, it waits for the run to
  // end; called from the timer thread it returns at once. Unknown ids are ignored.
  virtual void Kill(TimerId id) = 0;
};
