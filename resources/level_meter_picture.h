#pragma once
#include <QImage>

// Bitmap 111: level meters of 24 x 8 in two columns of five rows, row = level 0 (dark) to 4 (full).
// Left column (x 0): a single light, grey at 0, green at 1-3, yellow-green at 4.
// Right column (x 24): a bar of four segments, as many lit as the level.
inline constexpr int kLevelMeterWidth = 24;
inline constexpr int kLevelMeterHeight = 8;
inline constexpr int kLevelMeterLevels = 5;
inline constexpr int kLevelMeterBarColumnX = 24;

QImage MakeLevelMeterPicture();
// The picture made once for the process.
const QImage& LevelMeterPicture();
