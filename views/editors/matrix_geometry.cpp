/*
 * Turns a pixel of the note grid into a tick, a pitch and the note lying there by undoing the
 * view's scroll offset and zoom. The hit test builds on the two conversions and gives up before
 * walking the note list when either answers -1.
 */
#include "views/editors/matrix_geometry.h"

#include <cstdint>

#include "model/song.h"
#include "views/editors/matrix_view.h"

int MatrixGeometry::XToTick(int x) const {
  const int ticksPerQuarter = song.GetTicksPerQuarter();
  if (view == nullptr || view->pixelsPerQuarter <= 0 || ticksPerQuarter <= 0) return -1;
  const int64_t r = static_cast<int64_t>(x) - kMargin - view->offsetX;
  if (r < 0) return -1;
  const int64_t tick = r * ticksPerQuarter / view->pixelsPerQuarter;
  return tick > INT32_MAX ? INT32_MAX : static_cast<int>(tick);
}

int MatrixGeometry::YToNote(int y) const {
  if (view == nullptr) return -1;
  // One pitch per row from 119 at offsetY; rows above it, rounded down, hold 120 to 127.
  const int64_t r = static_cast<int64_t>(y) - view->offsetY;
  // Plain division rounds towards zero and would give the rows on both sides of offsetY the same
  // pitch. Rounded down, r = -1 gives row -1 and pitch 120, while r = 0 to 9 stays on 119.
  const int64_t row = r >= 0 ? r / kRowHeight : -((-r + kRowHeight - 1) / kRowHeight);
  const int64_t pitch = 119 - row;
  if (pitch < 0 || pitch > 127) return -1;
  return static_cast<int>(pitch);
}

CObjectEventNote* MatrixGeometry::HitTestNote(int x, int y, int* part) const {
  if (part != nullptr) *part = kHitNothing;
  const CSequence* sequence = view != nullptr ? view->sequence : nullptr;
  if (sequence == nullptr) return nullptr;
  const int tick = XToTick(x);
  const int pitch = YToNote(y);
  if (tick < 0 || pitch < 0) return nullptr;
  const int handle = song.GetTicksPerQuarter() / 12;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() != kStatusNote) continue;
    auto* note = static_cast<CObjectEventNote*>(e);
    if (note->note != pitch || note->tick > tick || tick > note->endTick) continue;
    // At 480 ticks per quarter the handle is 40 ticks, so a note ending at 960 is resized from
    // tick 920 on. A note no longer than the handle has no body part.
    if (part != nullptr) *part = tick < static_cast<int64_t>(note->endTick) - handle ? kHitBody : kHitRightEnd;
    return note;
  }
  return nullptr;
}
