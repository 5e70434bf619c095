#pragma once
// The mixer's pictures, drawn by code: 108 the fader track with its scale, 109 the fader cap,
// 110 the knob (used for the balance and the two fixed knobs), 117 the balance switch.
#include <QImage>

inline constexpr int kFaderScalePicture = 108;
inline constexpr int kFaderKnobPicture = 109;
inline constexpr int kBalanceKnobPicture = 110;
inline constexpr int kBalanceSwitchPicture = 117;

inline constexpr int kFaderScaleWidth = 25;
inline constexpr int kFaderScaleHeight = 159;
inline constexpr int kFaderKnobWidth = 20;
inline constexpr int kFaderKnobHeight = 40;
inline constexpr int kKnobWidth = 44;
inline constexpr int kKnobHeight = 38;
// The knob's centre inside its picture, where the pointer line starts.
inline constexpr int kKnobCentreX = 22;
inline constexpr int kKnobCentreY = 19;
// Picture 117 holds two 30 x 15 states stacked: y 0 switched on (lit green), y 15 off (grey).
inline constexpr int kBalanceSwitchWidth = 30;
inline constexpr int kBalanceSwitchHeight = 15;
inline constexpr int kBalanceSwitchOnY = 0;
inline constexpr int kBalanceSwitchOffY = 15;

// Picture 108, 109, 110 or 117; any other number answers a null image.
QImage MakeMixerPicture(int resourceId);
// The same, made once for the process.
const QImage& MixerPicture(int resourceId);
