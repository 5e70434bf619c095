#pragma once
// The colour of a note in the matrix editor and its velocity lane: black while selected,
// otherwise a grey that darkens with the velocity (velocity 100, a new note's first
// velocity, is the plain note grey 128; 1 is nearly white, 127 a dark grey).
#include <QColor>
#include <algorithm>

inline QColor NoteShade(int velocity, bool selected) {
  if (selected) return QColor(0, 0, 0);
  const int v = std::clamp(velocity, 1, 127);
  const int grey = 208 - v * 80 / 100;
  return QColor(grey, grey, grey);
}
