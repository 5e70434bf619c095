#include "resources/program_cursors.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace {

QImage BlankCursorImage() {
  QImage image(kProgramCursorSize, kProgramCursorSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

void Outline(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
}

// An open hand seen from the back: four fingers, a thumb to the left and the palm.
ProgramCursorPicture OpenHand() {
  QImage image = BlankCursorImage();
  QPainter p(&image);
  Outline(p);
  const int fingerTops[4] = {6, 4, 5, 8};
  for (int i = 0; i < 4; ++i) p.drawRoundedRect(9 + 4 * i, fingerTops[i], 4, 14, 2, 2);
  p.drawPolygon(QPolygon({QPoint(4, 15), QPoint(6, 13), QPoint(10, 17), QPoint(9, 20)}));
  p.drawRoundedRect(8, 14, 17, 11, 3, 3);
  // Cover the inner edges so the hand reads as one shape.
  p.setPen(Qt::NoPen);
  p.drawRect(9, 15, 16, 9);
  return {image, QPoint(16, 16)};
}

// Open scissors pointing up-left; the hot spot is where the blades meet.
ProgramCursorPicture Scissors() {
  QImage image = BlankCursorImage();
  QPainter p(&image);
  Outline(p);
  p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(15, 12), QPoint(13, 15)}));
  p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(12, 16), QPoint(15, 13)}));
  p.drawEllipse(13, 17, 8, 8);
  p.drawEllipse(18, 11, 8, 8);
  p.setBrush(Qt::transparent);
  p.drawEllipse(15, 19, 4, 4);
  p.drawEllipse(20, 13, 4, 4);
  return {image, QPoint(1, 1)};
}

// A glue tube with its nozzle at the upper left, where the hot spot is.
ProgramCursorPicture GlueTube() {
  QImage image = BlankCursorImage();
  QPainter p(&image);
  Outline(p);
  p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(7, 3), QPoint(3, 7)}));
  p.drawPolygon(QPolygon({QPoint(6, 4), QPoint(10, 4), QPoint(10, 10), QPoint(4, 10), QPoint(4, 6)}));
  p.drawPolygon(QPolygon({QPoint(9, 7), QPoint(24, 20), QPoint(20, 24), QPoint(7, 9)}));
  p.drawLine(22, 18, 18, 22);
  p.drawLine(25, 21, 21, 25);
  return {image, QPoint(1, 1)};
}

// A block eraser lying at an angle; the hot spot is its rubbing corner at the lower left.
ProgramCursorPicture Eraser() {
  QImage image = BlankCursorImage();
  QPainter p(&image);
  Outline(p);
  p.drawPolygon(QPolygon({QPoint(2, 22), QPoint(16, 8), QPoint(26, 8), QPoint(12, 22)}));
  p.drawPolygon(QPolygon({QPoint(2, 22), QPoint(12, 22), QPoint(12, 28), QPoint(2, 28)}));
  p.drawPolygon(QPolygon({QPoint(12, 22), QPoint(26, 8), QPoint(26, 14), QPoint(12, 28)}));
  p.setBrush(Qt::black);
  p.drawRect(2, 25, 10, 3);
  return {image, QPoint(2, 28)};
}

}  // namespace

ProgramCursorPicture MakeProgramCursorPicture(int resourceId) {
  switch (resourceId) {
    case kCursorOpenHandId: return OpenHand();
    case kCursorScissorsId: return Scissors();
    case kCursorGlueId: return GlueTube();
    case kCursorEraserId: return Eraser();
    default: return {};
  }
}

QCursor MakeProgramCursor(int resourceId) {
  const ProgramCursorPicture picture = MakeProgramCursorPicture(resourceId);
  if (picture.image.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(QPixmap::fromImage(picture.image), picture.hotSpot.x(), picture.hotSpot.y());
}
