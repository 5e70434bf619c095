/*
 * Carries a press and the drag after it from grid pixels to the song's note operations.
 * SelectNoteAt sets the anchor from which MoveSelectedNotes measures, so it must come first;
 * resizing and creating use no anchor.
 */
#include "views/editors/note_drag.h"

#include "model/drag_step.h"
#include "model/song.h"
#include "views/editors/matrix_geometry.h"
#include "views/editors/matrix_view.h"

namespace {
CSequence* SequenceOf(const MatrixView* view) { return view != nullptr ? view->sequence : nullptr; }
}  // namespace

CObjectEventNote* NoteDrag::SelectNoteAt(CSong& song, const MatrixView* view, int x, int y, SelectionMode mode,
                                         int* part) {
  if (part != nullptr) *part = kHitNothing;
  CSequence* sequence = SequenceOf(view);
  if (sequence == nullptr) return nullptr;
  anchorX = x;
  anchorY = y;
  anchorMoved = 0;
  CObjectEventNote* hit = MatrixGeometry(song, view).HitTestNote(x, y, part);
  song.SelectNote(sequence, hit, mode);
  return hit;
}

int NoteDrag::MoveSelectedNotes(CSong& song, const MatrixView* view, int x, int y, CObjectEventNote* dragged) {
  CSequence* sequence = SequenceOf(view);
  const MatrixGeometry geometry(song, view);
  const int pitch = geometry.YToNote(y);
  // A null view already yields pitch -1, and dragged is read only after the sequence is known to
  // hold it.
  if (pitch < 0 || CSong::HoldsNote(sequence, dragged) == 0) return 0;
  const int pitchDelta = pitch - dragged->note;
  const int64_t d = static_cast<int64_t>(geometry.XToTick(x)) - geometry.XToTick(anchorX);
  const int grid = song.NoteGridStep();
  // Measures from the press, not from the last move, so rounding doesn't add up. With a grid of
  // 120 and the pointer 250 ticks away, the target is 240; if 120 were already moved, the step is
  // 120.
  const int64_t step64 = d / grid * grid - anchorMoved;
  if (step64 < INT32_MIN || step64 > INT32_MAX) return 0;
  const int step = static_cast<int>(step64);
  // Counts the shift ShiftWithinTicks returns, not the step asked for. It must run before the
  // move, while dragged still has its old ticks.
  anchorMoved += static_cast<int32_t>(ShiftWithinTicks(step, grid, dragged->tick, dragged->endTick));
  return song.MoveSelectedNotesBy(sequence, TickLength(step), pitchDelta);
}

int NoteDrag::ResizeSelectedNotes(CSong& song, const MatrixView* view, int x, CObjectEventNote* dragged) {
  return song.ResizeSelectedNotesTo(SequenceOf(view), MatrixGeometry(song, view).XToTick(x), dragged);
}

int NoteDrag::CreateNoteAt(CSong& song, const MatrixView* view, int x, int y) {
  const MatrixGeometry geometry(song, view);
  return song.CreateNote(SequenceOf(view), geometry.XToTick(x), geometry.YToNote(y));
}
