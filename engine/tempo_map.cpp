/*
 * Flattens a song's tempo list into an array of points with accumulated start times, then answers
 * conversions by binary search over it. Assign builds the array and must run again when the list
 * changes. Tick-to-time queries search by tick and time-to-tick queries by start time, so both
 * rely on the list being in tick order. Ticks before the first point run at 120.
 */
#include "engine/tempo_map.h"

#include <algorithm>
#include <climits>

#include "model/song.h"

namespace {

// Also keeps a stored tempo of 0 from becoming a division by zero in Segment.
int32_t Sane(int32_t bpm) { return std::clamp(bpm, 30, 250); }

// Milliseconds for a stretch at one tempo: 480 ticks at 120 bpm and 480 per quarter give 500.
double Segment(double ticks, int32_t bpm, int32_t quarter) {
  return static_cast<double>(ticks) * 60000.0 / (static_cast<double>(bpm) * quarter);
}

}  // namespace

void TempoMap::Clear() {
  points.clear();
  quarter = 0;
}

void TempoMap::Assign(const CSong* song) {
  Clear();
  if (!song) return;
  quarter = song->GetTicksPerQuarter();
  double time = 0.0;
  int32_t bpm = 120;
  int64_t previous = 0;
  for (const CObjectMetaEventTempo* e = song->GetLists()->tempoHead; e != nullptr;
       e = static_cast<const CObjectMetaEventTempo*>(e->next)) {
    // The stretch up to this change still runs at the tempo before it, so bpm is replaced
    // afterwards. At 480 per quarter, a change to 60 bpm on tick 960 starts at 1000 ms.
    if (quarter > 0) time += Segment(static_cast<double>(e->tick - previous), bpm, quarter);
    previous = e->tick;
    bpm = Sane(e->bpm);
    points.push_back({e->tick, e->bpm, bpm, time});
  }
}

double TempoMap::ExactMs(double tick) const {
  if (quarter <= 0) return 0.0;
  if (tick < 0) tick = 0;
  // The last change strictly before the tick rules it; a change on the tick starts after it.
  auto after = std::lower_bound(points.begin(), points.end(), tick,
                                [](const Point& p, double t) { return p.tick < t; });
  if (after == points.begin()) return Segment(tick, 120, quarter);
  const Point& p = *(after - 1);
  return p.startMs + Segment(tick - p.tick, p.saneBpm, quarter);
}

int64_t TempoMap::FractionalTickToUs(double tick) const {
  const double us = ExactMs(tick) * 1000.0;
  // Capped before the cast, since converting a double beyond the range of int64_t is undefined.
  return us >= static_cast<double>(INT64_MAX / 2) ? INT64_MAX / 2 : static_cast<int64_t>(us);
}

double TempoMap::UsToFractionalTick(int64_t us) const {
  if (quarter <= 0 || us <= 0) return 0.0;
  const double wanted = static_cast<double>(us) / 1000.0;
  auto first = std::partition_point(points.begin(), points.end(),
                                    [wanted](const Point& p) { return wanted > p.startMs; });
  double time = 0.0, previous = 0.0;
  int32_t bpm = 120;
  if (first != points.begin()) {
    const Point& p = *(first - 1);
    time = p.startMs;
    bpm = p.saneBpm;
    previous = p.tick;
  }
  // The inverse of Segment, counted from the ruling point: with 60 bpm from tick 960 at 1000 ms,
  // 1500 ms gives 960 + 240 = 1200.
  return previous + (wanted - time) * quarter * bpm / 60000.0;
}

uint32_t TempoMap::TickToMs(int32_t tick) const {
  const double ms = ExactMs(tick);
  return ms >= INT32_MAX ? static_cast<uint32_t>(INT32_MAX) : static_cast<uint32_t>(ms);
}

int64_t TempoMap::TickToUs(int32_t tick) const {
  const double us = ExactMs(tick) * 1000.0;
  return us >= static_cast<double>(INT64_MAX / 2) ? INT64_MAX / 2 : static_cast<int64_t>(us);
}

int32_t TempoMap::MsToTick(uint32_t ms) const {
  if (quarter <= 0) return 0;
  const int64_t wanted = std::min<uint32_t>(ms, INT32_MAX);
  // The first change whose start is not before the time ends the walk; the one before rules.
  auto first = std::partition_point(points.begin(), points.end(), [wanted](const Point& p) {
    // A start of 500.4 ms counts as 500, so 500 still belongs to the stretch before and 501 to the
    // one after; wanted - time therefore can't go negative.
    return wanted > static_cast<int64_t>(p.startMs);
  });
  double time = 0.0;
  int32_t bpm = 120;
  int64_t previous = 0;
  if (first != points.begin()) {
    const Point& p = *(first - 1);
    time = p.startMs;
    bpm = p.saneBpm;
    previous = p.tick;
  }
  const double ticks = static_cast<double>(previous) + (static_cast<double>(wanted) - time) * quarter * bpm / 60000.0;
  return ticks >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ticks);
}

int32_t TempoMap::UsToNearestTick(int64_t us) const {
  // Adding a half before the truncating cast rounds to nearest, which works because the fractional
  // tick is never negative.
  const double ticks = UsToFractionalTick(us) + 0.5;
  return ticks >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ticks);
}

int32_t TempoMap::TempoAt(int32_t tick) const {
  // Unlike in ExactMs, a change exactly on the tick already counts here, and of several on one
  // tick the last wins. The stored tempo is returned unclamped, so callers that divide by it must
  // limit it themselves.
  auto after = std::upper_bound(points.begin(), points.end(), tick,
                                [](int32_t t, const Point& p) { return t < p.tick; });
  return after == points.begin() ? 120 : (after - 1)->bpm;
}
