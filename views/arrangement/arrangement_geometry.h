#pragma once
// The pixels of the arrangement's editor box, from the zoom, row height and scroll the song
// keeps: tick 0 at x = 10 + scrollX, zoom pixels per quarter note, track t from
// y = t × trackHeight + scrollY. Plain C++ over the song; it reads the song at every call, so
// one made before a zoom or a scroll answers for the new view.
#include "views/hit_part.h"

class CSequence;
class CSong;

class ArrangementGeometry {
public:
  static constexpr int kMargin = 10;  // tick 0 lies 10 pixels right of the box's left edge

  explicit ArrangementGeometry(const CSong& song) : song(song) {}

  int XToTick(int x) const;  // may be negative left of the margin
  int YToTrack(int y) const; // −1 outside the tracks
  // The first sequence under the point; `part` (may be null) gets kHit*: the last third of a
  // quarter note up to the end is the length handle.
  CSequence* HitTestSequence(int x, int y, int* part) const;

private:
  const CSong& song;
};
