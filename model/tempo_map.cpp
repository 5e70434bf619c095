/*
 * Turns a tempo list into points that carry their own start time, then answers tick and time
 * questions by bisection. The constructor sums the segments once; each look-up finds the last
 * point that applies and extends from it with SpanMs or its inverse TicksIn. Before the first
 * point the rate is 120 BPM.
 */
#include "model/tempo_map.h"

#include <algorithm>
#include <climits>

#include "model/events.h"

TempoMap::TempoMap(const CObjectMetaEventTempo* head, int ticksPerQuarter) : quarter_(ticksPerQuarter) {
  double time = 0.0;
  const Point* rate = nullptr;  // 120 BPM before the first point
  int64_t previous = 0;
  int32_t reachTick = INT32_MIN;
  double reachMs = -1.0;
  int64_t reachWholeMs = INT64_MIN;
  for (const CObjectMetaEventTempo* e = head; e != nullptr; e = static_cast<const CObjectMetaEventTempo*>(e->next)) {
    // The span up to this event runs at the previous point's rate. The test keeps SpanMs from
    // dividing by a resolution of 0.
    if (quarter_ > 0) time += SpanMs(static_cast<double>(e->tick - previous), rate);
    previous = e->tick;
    reachTick = std::max(reachTick, e->tick);
    reachMs = std::max(reachMs, time);
    reachWholeMs = std::max(reachWholeMs, static_cast<int64_t>(time));
    // A stored 300 BPM stays 300 for display but is timed as 250.
    points_.push_back(
        {e->tick, e->bpm, std::clamp(e->bpm, 30, 250), e->ExactMicroseconds(), reachTick, time, reachMs, reachWholeMs});
    // Taken again after each push_back, which may move the points and leave the old pointer
    // dangling.
    rate = &points_.back();
  }
}

// Milliseconds of `ticks` at the rate after `rate` (null: 120 BPM). A whole BPM keeps the one
// expression the song has always timed by, so whole-BPM songs keep every millisecond.
double TempoMap::SpanMs(double ticks, const Point* rate) const {
  if (rate && rate->exactUs > 0) return ticks * rate->exactUs / (1000.0 * quarter_);
  const int bpm = rate ? rate->saneBpm : 120;
  // With 480 ticks per quarter at 120 BPM, 480 ticks give 480 × 60000 / (120 × 480) = 500 ms.
  // Callers must ensure that the resolution is above 0.
  return ticks * 60000.0 / (static_cast<double>(bpm) * quarter_);
}

double TempoMap::TicksIn(double ms, const Point* rate) const {
  if (rate && rate->exactUs > 0) return ms * quarter_ * 1000.0 / rate->exactUs;
  const int bpm = rate ? rate->saneBpm : 120;
  return ms * quarter_ * bpm / 60000.0;
}

double TempoMap::ExactMs(double tick) const {
  if (quarter_ <= 0) return 0.0;
  if (tick < 0) tick = 0;
  // The walk from the head takes every point before the first one at or after `tick`.
  const auto end =
      std::partition_point(points_.begin(), points_.end(), [tick](const Point& p) { return p.reachTick < tick; });
  if (end == points_.begin()) return SpanMs(tick, nullptr);
  const Point& p = *(end - 1);
  // If 120 BPM changes to 60 at tick 480, with 480 ticks per quarter, tick 720 gives 500 + 500 =
  // 1000 ms.
  return p.startMs + SpanMs(tick - p.tick, &p);
}

Milliseconds TempoMap::TickToMs(TickPosition tick) const {
  const double ms = ExactMs(tick.value());
  // The limit is tested before the cast, as converting a double too large for the integer is
  // undefined.
  return Milliseconds(ms >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms));
}

Microseconds TempoMap::TickToUs(TickPosition tick) const { return FractionalTickToUs(tick.value()); }

Microseconds TempoMap::FractionalTickToUs(double tick) const {
  const double us = ExactMs(tick) * 1000.0;
  return Microseconds(us >= static_cast<double>(INT64_MAX / 2) ? INT64_MAX / 2 : static_cast<int64_t>(us));
}

TickPosition TempoMap::MsToTick(Milliseconds ms) const {
  if (quarter_ <= 0) return TickPosition(0);
  const int64_t wanted = std::clamp<int64_t>(ms.count(), 0, INT32_MAX);
  const auto end = std::partition_point(points_.begin(), points_.end(),
                                        [wanted](const Point& p) { return p.reachWholeMs < wanted; });
  double time = 0.0;
  int64_t previous = 0;
  const Point* rate = nullptr;
  // A point starting at 500.7 ms governs from 501 ms on; 500 is still reckoned from the point
  // before.
  if (end != points_.begin()) {
    rate = &*(end - 1);
    time = rate->startMs;
    previous = rate->tick;
  }
  const double ticks = static_cast<double>(previous) + TicksIn(static_cast<double>(wanted) - time, rate);
  return TickPosition(ticks >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ticks));
}

double TempoMap::UsToFractionalTick(Microseconds us) const {
  if (quarter_ <= 0 || us.count() <= 0) return 0.0;
  const double wanted = static_cast<double>(us.count()) / 1000.0;
  const auto end =
      std::partition_point(points_.begin(), points_.end(), [wanted](const Point& p) { return wanted > p.reachMs; });
  double time = 0.0, previous = 0.0;
  const Point* rate = nullptr;
  if (end != points_.begin()) {
    rate = &*(end - 1);
    time = rate->startMs;
    previous = rate->tick;
  }
  return previous + TicksIn(wanted - time, rate);
}

TickPosition TempoMap::UsToNearestTick(Microseconds us) const {
  // Adding a half before truncating rounds to nearest, as the value is not negative: 10.4 gives 10
  // and 10.5 gives 11.
  const double ticks = UsToFractionalTick(us) + 0.5;
  return TickPosition(ticks >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(ticks));
}

int32_t TempoMap::TempoAt(TickPosition at) const {
  const int32_t tick = at.value();
  // Here <= lets a point count on its own tick, whereas ExactMs uses < and measures up to that
  // tick at the earlier rate.
  const auto end =
      std::partition_point(points_.begin(), points_.end(), [tick](const Point& p) { return p.reachTick <= tick; });
  return end == points_.begin() ? 120 : (end - 1)->bpm;
}

std::chrono::duration<double, std::micro> TempoMap::MicrosecondsPerQuarterAt(TickPosition at) const {
  using Quarter = std::chrono::duration<double, std::micro>;
  const int32_t tick = at.value();
  const auto end =
      std::partition_point(points_.begin(), points_.end(), [tick](const Point& p) { return p.reachTick <= tick; });
  if (end == points_.begin()) return Quarter(60000000.0 / 120);
  const Point& p = *(end - 1);
  // Uses the limited rate, unlike TempoAt: a stored 300 BPM gives 60000000 / 250 = 240000 µs.
  return Quarter(p.exactUs > 0 ? p.exactUs : 60000000.0 / p.saneBpm);
}
