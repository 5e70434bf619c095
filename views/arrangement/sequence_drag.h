#pragma once
// A press of the arrangement's pointer on the sequences and the drag that follows it, in the
// editor box's pixels: the geometry turns them into ticks and tracks, the song's operations do
// the rest. Plain C++, so the drags are tested without a window.
#include <cstdint>

#include "model/selection_mode.h"

class CSequence;
class CSong;

struct SequenceDrag {
  int32_t anchorX = 0;  // the press the drag started from
  int32_t anchorY = 0;
  int32_t anchorMoved = 0;  // ticks the drag from that press has moved the selection so far

  // The press: selects what is under the point (the song's SelectSequence) and makes the point
  // the drag's reference. `part` (may be null) gets kHit*.
  CSequence* SelectSequenceAt(CSong& song, int x, int y, SelectionMode mode, int* part);
  // A drag of a body: the current sequence follows the pointer from the press in whole
  // quarters, however far the pointer went since the last move, and to the track under it; the
  // rest of the selection takes the same step. 1 when anything moved.
  int MoveSelected(CSong& song, int x, int y);
  // A drag of the current sequence's right end to x.
  static int ResizeSelected(CSong& song, int x);
  // A new sequence at the point (the song's CreateSequence).
  static int CreateSequenceAt(CSong& song, int x, int y);
};
