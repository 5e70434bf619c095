/*
 * Draws the mute button's four states into one 15 x 60 strip, using one routine for the released
 * and the pressed look. MuteButtonPicture makes the strip on its first call and then returns the
 * same image.
 */
#include "resources/mute_button_picture.h"

#include <QPainter>

namespace {

// One 15 x 15 button at the top y: a bevelled face and a letter M drawn with lines,
// so the picture does not depend on the fonts installed.
void DrawButton(QPainter& p, int top, QColor face, QColor letter, bool pressed) {
  const int s = kMuteButtonSize;
  p.fillRect(0, top, s, s, face);
  // Pressing swaps the bevel so the face looks sunken. Released grey 170 gives 255 at the top and
  // left, 85 at the bottom and right.
  const QColor light = pressed ? face.darker(160) : face.lighter(150);
  const QColor dark = pressed ? face.lighter(150) : face.darker(200);
  p.setPen(light);
  p.drawLine(0, top, s - 1, top);
  p.drawLine(0, top, 0, top + s - 1);
  p.setPen(dark);
  p.drawLine(0, top + s - 1, s - 1, top + s - 1);
  p.drawLine(s - 1, top, s - 1, top + s - 1);
  const int shift = pressed ? 1 : 0;
  // The letter moves one pixel right and down when pressed: columns 4 to 10 become 5 to 11, and
  // the middle goes from 7 to 8.
  const int left = 4 + shift, right = 10 + shift, up = top + 4 + shift, down = top + 10 + shift;
  const int middle = (left + right) / 2;
  p.setPen(letter);
  p.drawLine(left, up, left, down);
  p.drawLine(right, up, right, down);
  p.drawLine(left, up, middle, up + 3);
  p.drawLine(right, up, middle, up + 3);
}

}  // namespace

QImage MakeMuteButtonPicture() {
  QImage image(kMuteButtonSize, 4 * kMuteButtonSize, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  const QColor lit(40, 210, 40), grey(170, 170, 170);
  DrawButton(p, kMuteButtonMutedY, lit, Qt::black, false);
  DrawButton(p, kMuteButtonPlayingY, grey, QColor(40, 40, 40), false);
  // Each pressed state lies 30 rows below its released one: 0 to 30, 15 to 45.
  DrawButton(p, 30, lit, Qt::black, true);
  DrawButton(p, 45, grey, QColor(40, 40, 40), true);
  return image;
}

const QImage& MuteButtonPicture() {
  static const QImage picture = MakeMuteButtonPicture();
  return picture;
}
