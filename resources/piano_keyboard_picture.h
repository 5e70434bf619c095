#pragma once
#include <QImage>

// Bitmap 103: one octave of the matrix editor's keyboard, highest key at the top, keys lying
// horizontally. Seven light grey white keys across the full width (B at the top down to C) and
// five near-black keys from x 0 to 40 on the rows of A#, G#, F#, D# and C#.
inline constexpr int kPianoKeyboardWidth = 65;
inline constexpr int kPianoKeyboardHeight = 120;
inline constexpr int kPianoBlackKeyWidth = 40;
inline const QColor kPianoWhiteKey(180, 180, 180);
inline const QColor kPianoBlackKey(24, 24, 24);

QImage MakePianoKeyboardPicture();
