/*
 * Converts pointer positions into ticks and tracks for the song's edits; SelectSequenceAt must
 * come before MoveSelected, since it sets the anchor the moves are measured from and clears the
 * ticks already moved.
 */
#include "views/arrangement/sequence_drag.h"

#include "model/drag_step.h"
#include "model/song.h"
#include "views/arrangement/arrangement_geometry.h"

CSequence* SequenceDrag::SelectSequenceAt(CSong& song, int x, int y, SelectionMode mode, int* part) {
  anchorX = x;
  anchorY = y;
  anchorMoved = 0;
  CSequence* hit = ArrangementGeometry(song).HitTestSequence(x, y, part);
  song.SelectSequence(hit, mode);
  return hit;
}

int SequenceDrag::MoveSelected(CSong& song, int x, int y) {
  const ArrangementGeometry geometry(song);
  const CSequence* current = song.GetCurrentSequence();
  const int targetTrack = geometry.YToTrack(y);
  const int q = song.GetTicksPerQuarter();
  if (current == nullptr || targetTrack < 0 || q <= 0) return 0;
  const int trackDelta = targetTrack - current->track;
  const int64_t d = static_cast<int64_t>(geometry.XToTick(x)) - geometry.XToTick(anchorX);
  // The division drops a part quarter towards zero: with q = 96, a pointer 200 ticks past the
  // press asks for 192, and with 96 already moved the step is 96.
  const int64_t step64 = d / q * q - anchorMoved;
  if (step64 < INT32_MIN || step64 > INT32_MAX) return 0;
  const int step = static_cast<int>(step64);
  // Adds what ShiftWithinTicks returns, not the raw step, and reads the sequence's ticks before
  // the song moves it.
  anchorMoved += static_cast<int32_t>(ShiftWithinTicks(step, q, current->startTick, current->endTick));
  return song.MoveSelectedBy(TickLength(step), trackDelta);
}

int SequenceDrag::ResizeSelected(CSong& song, int x) {
  return song.ResizeSelectedTo(ArrangementGeometry(song).XToTick(x));
}

int SequenceDrag::CreateSequenceAt(CSong& song, int x, int y) {
  const ArrangementGeometry geometry(song);
  return song.CreateSequence(geometry.XToTick(x), geometry.YToTrack(y));
}
