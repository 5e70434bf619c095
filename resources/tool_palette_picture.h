#pragma once
#include <QImage>

// Bitmap 107: the arrangement's tool palette. Two columns of five 27 x 27 pictures (arrow,
// scissors, glue tube, eraser, text cursor): x 0 the normal pictures, x 27 the same on green
// for the selected tool. 54 x 136 pixels; the window copies 28 x 136 from the origin.
inline constexpr int kToolPictureSize = 27;
inline constexpr int kToolPictureCount = 5;
inline constexpr int kToolPaletteWidth = 2 * kToolPictureSize;
inline constexpr int kToolPaletteHeight = kToolPictureCount * kToolPictureSize + 1;
inline constexpr int kToolSelectedColumnX = kToolPictureSize;
inline const QColor kToolSelectedBackground(0, 200, 0);

QImage MakeToolPalettePicture();
