#pragma once
#include <cstdint>
#include <vector>

class CSong;

// A copy of the song's tempo list with the time each change starts at, so the timer thread
// converts between ticks and time by bisection instead of walking the list per event. The
// arithmetic is the song's own (segments summed in list order, in double), so a millisecond
// answer equals CSong::TickToMs / MsToTick on the same list.
class TempoMap {
public:
  // Copies the song's tempo list and its ticks per quarter (null: an empty map, every answer 0).
  void Assign(const CSong* song);
  void Clear();

  // Time of a tick in milliseconds, truncated as the song truncates it.
  uint32_t TickToMs(int32_t tick) const;
  // Time of a tick in microseconds (truncated), for messages timed finer than a millisecond.
  int64_t TickToUs(int32_t tick) const;
  // The tick at a time in milliseconds.
  int32_t MsToTick(uint32_t ms) const;
  // The same conversions kept fractional, for positions between ticks (MIDI clock pulses, the
  // musical position kept across a change of the map).
  int64_t FractionalTickToUs(double tick) const;
  double UsToFractionalTick(int64_t us) const;
  // The tick nearest to a time in microseconds (an input message stamped finer than a tick).
  int32_t UsToNearestTick(int64_t us) const;
  // The tempo in force at a tick (120 before the first change), as stored in the list.
  int32_t TempoAt(int32_t tick) const;

  int32_t TicksPerQuarter() const { return quarter; }
  int Count() const { return static_cast<int>(points.size()); }

private:
  struct Point {
    int32_t tick;
    int32_t bpm;       // as stored in the list
    int32_t saneBpm;   // the rate used for the segment after the point (30-250)
    double startMs;    // time at which the point takes effect
  };
  double ExactMs(double tick) const;
  std::vector<Point> points;
  int32_t quarter = 0;
};
