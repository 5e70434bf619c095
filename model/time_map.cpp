/*
 * Condenses the tempo and signature lists into two vectors and answers queries from them by
 * bisection. Build has to run before the first query and again after a change to either list or to
 * the resolution, since the rows are copies. Except for NextSignatureTick, a query takes the row
 * just before the one whose reach passes the asked tick or time. Without such a row, 120 BPM or
 * 4/4 applies.
 */
#include "model/time_map.h"

#include <algorithm>

#include "model/events.h"
#include "model/song_lists.h"

namespace {

int SaneBpm(int bpm) { return bpm < 30 ? 30 : (bpm > 250 ? 250 : bpm); }

// Milliseconds of `ticks` at `bpm`: the one expression every sum here is made of.
double SpanMs(int64_t ticks, int bpm, int ticksPerQuarter) {
  return static_cast<double>(ticks) * 60000.0 / (static_cast<double>(bpm) * ticksPerQuarter);
}

}  // namespace

void TimeMap::Build(const SongLists& lists, int ticksPerQuarter) {
  ticksPerQuarter_ = ticksPerQuarter;
  tempo_.clear();
  signatures_.clear();

  // The sums need a non-zero divisor, so a resolution of 0 or less counts as 1 here; the
  // conversions test the stored raw value and return 0.
  const int q = ticksPerQuarter > 0 ? ticksPerQuarter : 1;
  double sum = 0.0;
  int bpm = 120;
  int64_t previous = 0;
  int32_t reachTick = INT32_MIN;
  int64_t reachMs = INT64_MIN;
  for (const CObjectMetaEventTempo* p = lists.tempoHead; p != nullptr;
       p = static_cast<const CObjectMetaEventTempo*>(p->next)) {
    // The span before a point runs at the previous point's tempo, so bpm changes only afterwards.
    // With 480 ticks per quarter, a first point at tick 960 adds 960 * 60000 / (120 * 480) = 1000
    // ms.
    sum += SpanMs(p->tick - previous, bpm, q);
    previous = p->tick;
    bpm = SaneBpm(p->bpm);
    reachTick = std::max(reachTick, p->tick);
    reachMs = std::max(reachMs, static_cast<int64_t>(sum));
    tempo_.push_back({p->tick, p->bpm, bpm, reachTick, sum, reachMs});
  }

  reachTick = INT32_MIN;
  for (const CObjectMetaEventTimeSignature* e = lists.signatureHead; e != nullptr;
       e = static_cast<const CObjectMetaEventTimeSignature*>(e->next)) {
    SignatureRow row{};
    row.bytes[0] = 4;
    row.bytes[1] = 2;
    row.bytes[2] = 24;
    row.bytes[3] = 8;
    e->GetSignature(row.bytes);
    row.signature.numerator = row.bytes[0] < 1 ? 1 : row.bytes[0];
    row.signature.denominatorPower = std::min<int>(row.bytes[1], kMaxDenominatorPower);
    row.signature.tick = e->tick;
    row.signature.bar = e->bar;
    // The row keeps the element's address, so this pointer is usable only while that element
    // exists.
    row.signature.event = e;
    reachTick = std::max(reachTick, e->tick);
    row.reachTick = reachTick;
    signatures_.push_back(row);
  }
}

int TimeMap::TempoAt(int tick) const {
  // The reach never falls from row to row, as partition_point requires. Points at ticks 0, 960,
  // 480 have reaches 0, 960, 960, so tick 500 gets the first.
  const auto end = std::partition_point(tempo_.begin(), tempo_.end(),
                                        [tick](const TempoRow& r) { return r.reachTick <= tick; });
  return end == tempo_.begin() ? 120 : (end - 1)->bpm;
}

int TimeMap::TickToMs(int tick) const {
  const int q = ticksPerQuarter_;
  if (q <= 0) return 0;
  if (tick < 0) tick = 0;
  // The walk from the head takes every point before the first one at or after `tick`.
  const auto end = std::partition_point(tempo_.begin(), tempo_.end(),
                                        [tick](const TempoRow& r) { return r.reachTick < tick; });
  double sum = 0.0;
  int bpm = 120;
  int64_t previous = 0;
  if (end != tempo_.begin()) {
    sum = (end - 1)->msAfter;
    bpm = (end - 1)->saneBpm;
    previous = (end - 1)->tick;
  }
  // With that point at 960 set to 60 BPM, tick 1440 gives 1000 + 1000 = 2000 ms. The limit is
  // tested before the cast because converting an oversized double to int is undefined.
  const double ms = sum + SpanMs(tick - previous, bpm, q);
  return ms >= INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}

int TimeMap::MsToTick(int ms) const {
  const int q = ticksPerQuarter_;
  if (q <= 0) return 0;
  if (ms < 0) ms = 0;
  const auto end = std::partition_point(tempo_.begin(), tempo_.end(),
                                        [ms](const TempoRow& r) { return r.reachMs < ms; });
  double time = 0.0;
  int bpm = 120;
  int64_t previous = 0;
  if (end != tempo_.begin()) {
    time = (end - 1)->msAfter;
    bpm = (end - 1)->saneBpm;
    previous = (end - 1)->tick;
  }
  // The inverse of TickToMs: 2000 ms gives 960 + 1000 * 480 * 60 / 60000 = 1440.
  const double ticks = static_cast<double>(previous) + (ms - time) * q * bpm / 60000.0;
  return ticks >= INT32_MAX ? INT32_MAX : static_cast<int>(ticks);
}

SignatureInEffect TimeMap::SignatureAt(int32_t tick) const {
  const auto end = std::partition_point(signatures_.begin(), signatures_.end(),
                                        [tick](const SignatureRow& r) { return r.reachTick <= tick; });
  return end == signatures_.begin() ? SignatureInEffect{} : (end - 1)->signature;
}

void TimeMap::SignatureBytesAt(int32_t tick, uint8_t out[4]) const {
  out[0] = 4;
  out[1] = 2;
  out[2] = 24;
  out[3] = 8;
  const auto end = std::partition_point(signatures_.begin(), signatures_.end(),
                                        [tick](const SignatureRow& r) { return r.reachTick <= tick; });
  if (end != signatures_.begin()) std::copy((end - 1)->bytes, (end - 1)->bytes + 4, out);
}

int32_t TimeMap::NextSignatureTick(int32_t tick) const {
  // The first row whose reach passes `tick` is where the walk's answer changes.
  const auto next = std::partition_point(signatures_.begin(), signatures_.end(),
                                         [tick](const SignatureRow& r) { return r.reachTick <= tick; });
  // Earlier reaches are at or below `tick`, so this row's reach is its own tick.
  return next == signatures_.end() ? INT32_MAX : next->reachTick;
}
