#pragma once
#include <QImage>

// The solo button lettered S, the mute button's size, two states stacked vertically:
// y 0 soloed (lit yellow), y 15 not soloed (grey).
inline constexpr int kSoloButtonSize = 15;
inline constexpr int kSoloButtonSoloedY = 0;
inline constexpr int kSoloButtonOffY = 15;

QImage MakeSoloButtonPicture();
// The picture made once for the process.
const QImage& SoloButtonPicture();
