#pragma once
// A press in a matrix editor's note grid and the drag that follows it, in the grid's pixels:
// the geometry turns them into ticks and pitches, the song's note operations do the rest.
// Plain C++, so the drags are tested without a window. Every call refuses (0, null) a null
// view or a view without a sequence.
#include <cstdint>

#include "model/selection_mode.h"

struct MatrixView;
class CObjectEventNote;
class CSong;

struct NoteDrag {
  int32_t anchorX = 0;  // the press the drag started from
  int32_t anchorY = 0;
  int32_t anchorMoved = 0;  // ticks the drag from that press has moved the selection so far

  // The press: with Replace only the hit note stays selected; the point becomes the drag's
  // reference. `part` (may be null) gets kHit*.
  CObjectEventNote* SelectNoteAt(CSong& song, const MatrixView* view, int x, int y, SelectionMode mode, int* part);
  // A drag of a body: the dragged note follows the pointer from the press in whole grid steps,
  // however far the pointer went since the last move, and to the pitch under it; the other
  // selected notes take the same step. `dragged` must be a note of the view's sequence.
  int MoveSelectedNotes(CSong& song, const MatrixView* view, int x, int y, CObjectEventNote* dragged);
  // A drag of the dragged note's end to x.
  static int ResizeSelectedNotes(CSong& song, const MatrixView* view, int x, CObjectEventNote* dragged);
  // A new note at the point (the song's CreateNote).
  static int CreateNoteAt(CSong& song, const MatrixView* view, int x, int y);
};
