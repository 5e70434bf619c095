#pragma once
// The clicks before a take: one or two bars at the signature and tempo in force at the take's
// start, the song held at that start meanwhile. Beat k of n falls at end - (n - k) * beat on
// the song clock. Timer thread only (and Play before the timers exist).
#include <cstdint>

#include "model/time_units.h"

class CSong;
class TempoMap;

class CountIn {
public:
  // One beat of the count-in, due at `at` (song clock); `bar` for the first beat of a bar.
  struct Beat {
    bool bar = false;
    Microseconds at{0};
  };

  // Sets up `bars` bars (0-2) before startTick, whose song time is startTime; false (nothing set
  // up) for none or a map without resolution. Then FirstBeatUs is where the song clock starts.
  bool Prepare(int bars, const CSong& song, const TempoMap& map, TickPosition startTick, Microseconds startTime);
  Microseconds FirstBeatUs() const { return end - beats * beat; }
  // The next beat due by `position` (song clock), each once.
  bool NextBeatBy(Microseconds position, Beat& beat);
  // The take's start: its tick, and its song time (reached when the position is not before it).
  TickPosition StartTick() const { return startTick; }
  Microseconds EndUs() const { return end; }
  // A new tempo map took over: the take's start moves with it and the count-in keeps the time
  // it has left. The position the song clock stands at now.
  Microseconds Retime(const TempoMap& map, Microseconds position);

private:
  Microseconds end{0};
  Microseconds beat{0};
  int32_t beats = 0;
  int32_t beatsPerBar = 0;
  int32_t next = 0;
  TickPosition startTick;
};
