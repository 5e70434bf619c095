#include "resources/piano_keyboard_picture.h"

#include <QPainter>

namespace {

// First pixel row of each white key from the top (B, A, G, F, E, D, C) and the end of the band.
constexpr int kWhiteKeyTops[8] = {0, 17, 35, 53, 70, 87, 104, 120};
// Rows of the black keys (A#, G#, F#, D#, C#): first row, 11 rows each.
constexpr int kBlackKeyTops[5] = {9, 29, 49, 79, 99};
constexpr int kBlackKeyHeight = 11;

const QColor kWhiteLight(228, 228, 228);
const QColor kWhiteShadow(120, 120, 120);
const QColor kBlackLight(96, 96, 96);
const QColor kBlackShadow(0, 0, 0);

// A key with a one-pixel bevel: light on the top and right, shadow on the bottom.
void DrawKey(QPainter& p, const QRect& key, const QColor& face, const QColor& light, const QColor& shadow) {
  p.fillRect(key, face);
  p.fillRect(QRect(key.left(), key.top(), key.width(), 1), light);
  p.fillRect(QRect(key.right(), key.top(), 1, key.height()), light);
  p.fillRect(QRect(key.left(), key.bottom(), key.width(), 1), shadow);
}

}  // namespace

QImage MakePianoKeyboardPicture() {
  QImage picture(kPianoKeyboardWidth, kPianoKeyboardHeight, QImage::Format_RGB32);
  picture.fill(Qt::black);
  QPainter p(&picture);
  for (int i = 0; i < 7; ++i) {
    // The black row between two white keys is their border.
    const int top = kWhiteKeyTops[i] + (i == 0 ? 0 : 1);
    const QRect key(0, top, kPianoKeyboardWidth, kWhiteKeyTops[i + 1] - top);
    DrawKey(p, key, kPianoWhiteKey, kWhiteLight, kWhiteShadow);
  }
  for (const int top : kBlackKeyTops) {
    const QRect key(0, top, kPianoBlackKeyWidth, kBlackKeyHeight);
    DrawKey(p, key, kPianoBlackKey, kBlackLight, kBlackShadow);
  }
  return picture;
}
