#pragma once
// The pixels of a matrix editor's note grid (see MatrixView): the tick and pitch under a point
// and the note there. Plain C++ over the song and the view; it reads both at every call.
// Every answer refuses (−1, null) a null view; the hit test a view without a sequence too.
#include "views/hit_part.h"

struct MatrixView;
class CObjectEventNote;
class CSong;

class MatrixGeometry {
public:
  static constexpr int kMargin = 10;     // tick 0 lies 10 pixels right of offsetX
  static constexpr int kRowHeight = 10;  // one semitone

  MatrixGeometry(const CSong& song, const MatrixView* view) : song(song), view(view) {}

  // The tick under x; −1 left of tick 0 or when the view or the song has no time axis
  // (zoom or ticks per quarter ≤ 0).
  int XToTick(int x) const;
  // The pitch of the row under y; −1 below pitch 0 or above 127.
  int YToNote(int y) const;
  // The first note in list order under the point; `part` (may be null) gets kHit*:
  // the last twelfth of a quarter note up to the end is the length handle.
  CObjectEventNote* HitTestNote(int x, int y, int* part) const;

private:
  const CSong& song;
  const MatrixView* view;
};
