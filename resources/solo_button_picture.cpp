#include "resources/solo_button_picture.h"

#include <QPainter>

namespace {

// One bevelled 15 x 15 face at the top y with an S drawn in lines, like the mute button, so
// the two read as a pair and neither depends on the fonts installed.
void DrawButton(QPainter& p, int top, QColor face, QColor letter) {
  const int s = kSoloButtonSize;
  p.fillRect(0, top, s, s, face);
  p.setPen(face.lighter(150));
  p.drawLine(0, top, s - 1, top);
  p.drawLine(0, top, 0, top + s - 1);
  p.setPen(face.darker(200));
  p.drawLine(0, top + s - 1, s - 1, top + s - 1);
  p.drawLine(s - 1, top, s - 1, top + s - 1);
  const int left = 4, right = 10, up = top + 4, middle = top + 7, down = top + 10;
  p.setPen(letter);
  p.drawLine(left, up, right, up);
  p.drawLine(left, up, left, middle);
  p.drawLine(left, middle, right, middle);
  p.drawLine(right, middle, right, down);
  p.drawLine(left, down, right, down);
}

}  // namespace

QImage MakeSoloButtonPicture() {
  QImage image(kSoloButtonSize, 2 * kSoloButtonSize, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  DrawButton(p, kSoloButtonSoloedY, QColor(235, 200, 30), Qt::black);
  DrawButton(p, kSoloButtonOffY, QColor(170, 170, 170), QColor(40, 40, 40));
  return image;
}

const QImage& SoloButtonPicture() {
  static const QImage picture = MakeSoloButtonPicture();
  return picture;
}
