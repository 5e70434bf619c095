#pragma once
#include <cstdint>
#include <vector>

#include "model/time_units.h"

class CObjectMetaEventTempo;

// The song's tempo as a value: each tempo point with the time it starts at, so that ticks and
// time convert by bisection. The song builds one from its tempo list (CSong::BuildTempoMap) and
// keeps one for its own look-ups; the engine copies one at the start of playback and at each
// tempo edit and reads it on its timer thread without touching the song. Nothing changes a map
// once built.
//
// A point's rate is its whole BPM (kept in 30–250), or, for a tempo read from a file that no
// whole BPM writes, the file's exact microseconds per quarter note (kept in the same range).
// The segments are summed in list order in double; a point takes effect after its own tick.
// `reach` values are the largest tick or time seen so far, which keeps the bisection the same
// as a walk from the head even for a list that is not sorted.
class TempoMap {
public:
  TempoMap() = default;
  // From the list starting at `head` under `ticksPerQuarter` (≤ 0: every answer 0).
  TempoMap(const CObjectMetaEventTempo* head, int ticksPerQuarter);

  // Time of a tick in milliseconds (negative ticks as 0), truncated; at most INT32_MAX.
  Milliseconds TickToMs(TickPosition tick) const;
  // The tick at a time in milliseconds (negative as 0), truncated; at most INT32_MAX.
  TickPosition MsToTick(Milliseconds ms) const;
  // Time of a tick in microseconds (truncated), for messages timed finer than a millisecond.
  Microseconds TickToUs(TickPosition tick) const;
  // The same conversions kept fractional, for positions between ticks (MIDI clock pulses, the
  // musical position kept across a change of the map).
  Microseconds FractionalTickToUs(double tick) const;
  double UsToFractionalTick(Microseconds us) const;
  // The tick nearest to a time in microseconds (an input message stamped finer than a tick).
  TickPosition UsToNearestTick(Microseconds us) const;
  // The BPM of the last point at or before `tick` as stored (120 when none): what is shown.
  int32_t TempoAt(TickPosition tick) const;
  // The length of a quarter note in microseconds at `tick`, as the time arithmetic takes it.
  std::chrono::duration<double, std::micro> MicrosecondsPerQuarterAt(TickPosition tick) const;

  int32_t TicksPerQuarter() const { return quarter_; }
  int Count() const { return static_cast<int>(points_.size()); }

private:
  struct Point {
    int32_t tick;
    int32_t bpm;      // as stored
    int32_t saneBpm;  // the whole rate after the point (30–250)
    int32_t exactUs;  // the exact rate after it, microseconds per quarter; 0 when whole
    int32_t reachTick;
    double startMs;        // time at which the point takes effect
    double reachMs;        // largest startMs so far
    int64_t reachWholeMs;  // largest truncated startMs so far
  };
  double SpanMs(double ticks, const Point* rate) const;
  double TicksIn(double ms, const Point* rate) const;
  double ExactMs(double tick) const;
  std::vector<Point> points_;
  int32_t quarter_ = 0;
};
