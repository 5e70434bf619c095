#pragma once
#include <QImage>

// Bitmap 106: the mute button lettered M, 15 x 15, four states stacked vertically:
// y 0 muted (lit green), y 15 playing (grey), y 30 muted pressed, y 45 playing pressed.
inline constexpr int kMuteButtonSize = 15;
inline constexpr int kMuteButtonMutedY = 0;
inline constexpr int kMuteButtonPlayingY = 15;

QImage MakeMuteButtonPicture();
// The picture made once for the process.
const QImage& MuteButtonPicture();
