#pragma once
// The clicks before a take: one or two bars at the signature and tempo in force at the take's
// start, the song held at that start meanwhile. Beat k of n falls at endUs - (n - k) * beatUs on
// the song clock. Timer thread only (and Play before the timers exist).
#include <cstdint>

class CSong;
class TempoMap;

class CountIn {
public:
  // One beat of the count-in, due at `us` (song clock); `bar` for the first beat of a bar.
  struct Beat {
    bool bar = false;
    int64_t us = 0;
  };

  // Sets up `bars` bars (0-2) before startTick, whose song time is startUs; false (nothing set
  // up) for none or a map without resolution. Then FirstBeatUs is where the song clock starts.
  bool Prepare(int bars, const CSong& song, const TempoMap& map, int32_t startTick, int64_t startUs);
  int64_t FirstBeatUs() const { return endUs - beats * beatUs; }
  // The next beat due by positionUs, each once.
  bool NextBeatBy(int64_t positionUs, Beat& beat);
  // The take's start: its tick, and its song time (reached when positionUs is not before it).
  int32_t StartTick() const { return startTick; }
  int64_t EndUs() const { return endUs; }
  // A new tempo map took over: the take's start moves with it and the count-in keeps the time
  // it has left. The position the song clock stands at now.
  int64_t Retime(const TempoMap& map, int64_t positionUs);

private:
  int64_t endUs = 0;
  int64_t beatUs = 0;
  int32_t beats = 0;
  int32_t beatsPerBar = 0;
  int32_t next = 0;
  int32_t startTick = 0;
};
