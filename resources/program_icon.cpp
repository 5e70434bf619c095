/*
 * Draws the program's icon on a 32-unit grid scaled to the wanted size, and gathers the 16 and 32
 * pixel versions in one QIcon.
 */
#include "resources/program_icon.h"

#include <QPainter>
#include <QPainterPath>

QImage MakeProgramIconPicture(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Dividing by 32.0 keeps the fraction: size 16 gives 0.5, where whole-number division would give
  // 0.
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(QColor(0, 64, 112), 2));
  p.setBrush(QColor(207, 239, 255));
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
  // Note head, stem and flag.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // The tilt is for the note head only; restore() brings back the upright grid for the stem and
  // flag.
  p.save();
  p.translate(12, 23);
  p.rotate(-20);
  p.drawEllipse(QRectF(-5, -3.5, 10, 7));
  p.restore();
  p.fillRect(QRectF(15.5, 6, 2, 17), Qt::black);
  QPainterPath flag;
  flag.moveTo(17.5, 6);
  flag.cubicTo(19, 11, 25, 11, 23, 18);
  flag.cubicTo(22, 13, 19, 13, 17.5, 12);
  flag.closeSubpath();
  p.drawPath(flag);
  return image;
}

QIcon MakeProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32}) icon.addPixmap(QPixmap::fromImage(MakeProgramIconPicture(size)));
  return icon;
}
