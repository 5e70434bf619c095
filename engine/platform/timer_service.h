#pragma once
#include <cstdint>
#include <functional>

using TimerId = uint32_t;  // 0 = no timer
using TimerCallback = std::function<void()>;

// Multimedia-style timers and a millisecond clock. Every callback runs on one timer thread,
// one after the other, so no two callbacks of one service ever run at the same time.
class TimerService {
public:
  virtual ~TimerService() = default;
  // Milliseconds of a monotonic clock (wraps after 49 days, like any 32-bit ms clock).
  virtual uint32_t NowMs() = 0;
  // Microseconds of the same clock (not wrapping), the time base of MidiOutPort::SendAt.
  virtual int64_t NowUs() { return static_cast<int64_t>(NowMs()) * 1000; }
  // The finest and coarsest timer period in ms.
  virtual void GetCaps(uint32_t& minPeriod, uint32_t& maxPeriod) = 0;
  // Raises the timer resolution for the duration of playback; 1 on success.
  virtual int BeginPeriod(uint32_t period) = 0;
  virtual void EndPeriod(uint32_t period) = 0;
  // Runs the callback once after delayMs. Created from inside a callback of this service, the
  // deadline counts from that callback's own deadline, so re-armed timers keep a steady grid.
  // 0 on failure.
  virtual TimerId StartOneShot(uint32_t delayMs, uint32_t resolution, TimerCallback callback) = 0;
  // Runs the callback every periodMs on absolute deadlines. 0 on failure.
  virtual TimerId StartPeriodic(uint32_t periodMs, uint32_t resolution, TimerCallback callback) = 0;
  // Removes a timer. Called from another thread while its callback runs, it waits for the run to
  // end; called from the timer thread it returns at once. Unknown ids are ignored.
  virtual void Kill(TimerId id) = 0;
};
