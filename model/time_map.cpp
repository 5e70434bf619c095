/*
 * Flattens the signature list into rows that carry a running maximum tick, and hands the tempo
 * list to TempoMap. Look-ups read only these rows, so Build must run again once a list or the tick
 * resolution changes. Rows whose reachTick is at or before the tick form a prefix, which each
 * signature look-up finds by bisection; its last row answers, or the row after it for the next
 * change.
 */
#include "model/time_map.h"

#include <algorithm>

#include "model/events.h"
#include "model/song_lists.h"

void TimeMap::Build(const SongLists& lists, int ticksPerQuarter) {
  tempo_ = TempoMap(lists.tempoHead, ticksPerQuarter);
  signatures_.clear();

  int32_t reachTick = INT32_MIN;
  for (const CObjectMetaEventTimeSignature* e = lists.signatureHead; e != nullptr;
       e = static_cast<const CObjectMetaEventTimeSignature*>(e->next)) {
    SignatureRow row{};
    row.bytes[0] = 4;
    row.bytes[1] = 2;
    row.bytes[2] = 24;
    row.bytes[3] = 8;
    e->GetSignature(row.bytes);
    // Only the copy for the arithmetic is corrected; row.bytes is left as it is, so
    // SignatureBytesAt can return a numerator of 0 where SignatureAt says 1.
    row.signature.numerator = row.bytes[0] < 1 ? 1 : row.bytes[0];
    row.signature.denominatorPower = std::min<int>(row.bytes[1], kMaxDenominatorPower);
    row.signature.tick = e->tick;
    row.signature.bar = e->bar;
    row.signature.event = e;
    reachTick = std::max(reachTick, e->tick);
    // Ticks 0, 960, 480 give reaches 0, 960, 960, so a look-up at 500 stops at the first row, as a
    // walk halting at the first later tick would.
    row.reachTick = reachTick;
    signatures_.push_back(row);
  }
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
  return next == signatures_.end() ? INT32_MAX : next->reachTick;
}
