/*
 * Turns editor box pixels into ticks and tracks and finds the sequence under a point. Differences
 * and products are taken in 64 bits, so far-off coordinates are clamped or refused rather than
 * wrapped.
 */
#include "views/arrangement/arrangement_geometry.h"

#include <cstdint>

#include "model/song.h"

namespace {
// Keeps a zoom or row height of 0 or less from reaching the divisions below.
int Positive(int value) { return value > 0 ? value : 1; }
}  // namespace

int ArrangementGeometry::XToTick(int x) const {
  const SongParameters& params = song.params;
  const int64_t pixels = static_cast<int64_t>(x) - params.scrollX - kMargin;
  const int64_t tick = pixels * params.ticksPerQuarter / Positive(params.zoom);
  if (tick > INT32_MAX) return INT32_MAX;
  if (tick < INT32_MIN) return INT32_MIN;
  return static_cast<int>(tick);
}

int ArrangementGeometry::YToTrack(int y) const {
  const SongParameters& params = song.params;
  const int64_t track = (static_cast<int64_t>(y) - params.scrollY) / Positive(params.trackHeight);
  const int count = params.trackCount < kTrackCount ? params.trackCount : kTrackCount;
  if (track < 0 || track >= count) return -1;
  return static_cast<int>(track);
}

CSequence* ArrangementGeometry::HitTestSequence(int x, int y, int* part) const {
  if (part != nullptr) *part = kHitNothing;
  const int tick = XToTick(x);
  const int track = YToTrack(y);
  if (tick < 0 || track < 0) return nullptr;
  // With 480 ticks per quarter the handle is 160 ticks: in a sequence ending at 1920, tick 1759 is
  // body and 1760 is handle.
  const int handle = song.params.ticksPerQuarter / 3;
  for (CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s->track != track || s->startTick > tick || tick > s->endTick) continue;
    if (part != nullptr) *part = tick < static_cast<int64_t>(s->endTick) - handle ? kHitBody : kHitRightEnd;
    return s;
  }
  return nullptr;
}
