#pragma once
#include <QCursor>
#include <QImage>
#include <QPoint>

// The program's own cursors: 101 open hand (moving objects), 113 scissors, 114 glue tube,
// 115 eraser (the arrangement's tools 1 to 3). Each is a 32 x 32 picture, black outline on a
// white body over a transparent ground, with its hot spot.
inline constexpr int kProgramCursorSize = 32;
inline constexpr int kCursorOpenHandId = 101;
inline constexpr int kCursorScissorsId = 113;
inline constexpr int kCursorGlueId = 114;
inline constexpr int kCursorEraserId = 115;

struct ProgramCursorPicture {
  QImage image;    // null for an unknown number
  QPoint hotSpot;
};

ProgramCursorPicture MakeProgramCursorPicture(int resourceId);
// The cursor for a number; the arrow for an unknown one.
QCursor MakeProgramCursor(int resourceId);
