#pragma once
#include <cstdint>

class CSequence;

// A rectangle in a child window's client coordinates; right and bottom exclusive.
struct MatrixRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// The view state of one open matrix editor, handed to its child windows and to the
// matrix geometry (matrix_geometry.h). The geometry and the position bar read the
// first four fields, so they come first and stay in this order.
//
// Geometry: tick 0 of the song lies at x = 10 + offsetX and pixelsPerQuarter pixels
// make one quarter note; each pitch has a row 10 pixels high (an octave 120), pitches
// rising towards the top, and the row of pitch 119 begins at y = offsetY.
// The defaults are a new editor's; the editor sets offsetX from its sequence's start.
struct MatrixView {
  CSequence* sequence = nullptr;  // the sequence shown; not owned
  int32_t offsetX = 0;            // horizontal scroll in pixels, 0 or negative
  int32_t offsetY = -400;         // vertical scroll in pixels, 0 or negative
  int32_t pixelsPerQuarter = 100; // zoom, 10–200 in steps of 10
  int32_t closing = 0;            // set once the window was asked to close
  MatrixRect cursorStrip;         // where the matrix box last drew the play cursor
};
