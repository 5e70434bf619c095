#pragma once
#include <cstdint>
#include <mutex>

#include "model/time_units.h"

class TempoMap;

// Where a take stands at each clock time, for the input thread: the timer thread tells each
// change of how the song runs on the clock (the start, a seek, a loop jump, a tempo change) with
// the clock time it takes effect at, ahead of time when it is handed over ahead; a message is
// turned into the tick of its own time through the change in force then. A note played just
// before the loop end lands at the end, not before the loop start, even when the jump was
// handed over already.
class InputClock {
public:
  // From now on the song starts at songToClock on the clock and runs through map.
  void Start(Microseconds songToClock, const TempoMap* map);
  // From the clock time `from` on; what was told for later than that is dropped (it was never
  // reached: a seek came first).
  void ChangeAt(Microseconds from, Microseconds songToClock, const TempoMap* map);
  // Forgets what refers to a map about to be freed.
  void Forget(const TempoMap* map);
  // The tick a message arriving at `clock` was played at (never before 0); -1 before Start.
  TickPosition TickAt(Microseconds clock) const;

private:
  struct Change {
    Microseconds from;
    Microseconds songToClock;
    const TempoMap* map;
  };
  // The last few changes are enough: a message is turned into a tick within a period of its
  // arrival, and nothing changes more often than the playback tick.
  static constexpr int kKept = 8;
  mutable std::mutex mutex;
  Change changes[kKept];  // oldest first
  int count = 0;
};
