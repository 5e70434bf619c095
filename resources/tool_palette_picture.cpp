#include "resources/tool_palette_picture.h"

#include <QPainter>
#include <QPolygon>

namespace {

const QColor kFace(192, 192, 192);
const QColor kShadow(64, 64, 64);
const QColor kHighlight(255, 255, 255);

// The pictures are drawn with lines and polygons, without anti-aliasing, so they look the
// same on every machine and do not depend on the installed fonts.

void DrawArrow(QPainter& p, int x, int y) {
  const QPolygon arrow({QPoint(x + 9, y + 5), QPoint(x + 9, y + 20), QPoint(x + 12, y + 17),
                        QPoint(x + 15, y + 23), QPoint(x + 17, y + 22), QPoint(x + 14, y + 16),
                        QPoint(x + 19, y + 16)});
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawPolygon(arrow);
}

void DrawScissors(QPainter& p, int x, int y) {
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  // Two blades crossing at the pivot, opening towards the top.
  p.drawLine(x + 9, y + 4, x + 15, y + 15);
  p.drawLine(x + 10, y + 4, x + 16, y + 15);
  p.drawLine(x + 18, y + 4, x + 12, y + 15);
  p.drawLine(x + 17, y + 4, x + 11, y + 15);
  // Handle rings.
  p.setPen(QColor(200, 0, 0));
  p.drawEllipse(x + 6, y + 15, 6, 6);
  p.drawEllipse(x + 15, y + 15, 6, 6);
  p.setPen(Qt::black);
  p.drawPoint(x + 13, y + 12);
}

void DrawGlueTube(QPainter& p, int x, int y) {
  // Tube body leaning from the lower left, cap and nozzle towards the upper right.
  const QPolygon body({QPoint(x + 5, y + 18), QPoint(x + 14, y + 9), QPoint(x + 18, y + 13),
                       QPoint(x + 9, y + 22)});
  p.setPen(Qt::black);
  p.setBrush(QColor(230, 230, 60));
  p.drawPolygon(body);
  p.setBrush(QColor(40, 90, 200));
  p.drawPolygon(QPolygon({QPoint(x + 14, y + 9), QPoint(x + 16, y + 7), QPoint(x + 20, y + 11),
                          QPoint(x + 18, y + 13)}));
  p.drawLine(x + 18, y + 9, x + 22, y + 5);
  // A drop of glue at the nozzle.
  p.setPen(QColor(120, 120, 120));
  p.drawPoint(x + 23, y + 4);
  p.drawPoint(x + 23, y + 5);
}

void DrawEraser(QPainter& p, int x, int y) {
  p.setPen(Qt::black);
  p.setBrush(QColor(240, 120, 140));
  p.drawPolygon(QPolygon({QPoint(x + 4, y + 17), QPoint(x + 13, y + 8), QPoint(x + 20, y + 8),
                          QPoint(x + 11, y + 17)}));
  p.setBrush(QColor(240, 240, 240));
  p.drawPolygon(QPolygon({QPoint(x + 4, y + 17), QPoint(x + 11, y + 17), QPoint(x + 11, y + 20),
                          QPoint(x + 4, y + 20)}));
  p.setBrush(QColor(200, 90, 110));
  p.drawPolygon(QPolygon({QPoint(x + 11, y + 17), QPoint(x + 20, y + 8), QPoint(x + 20, y + 11),
                          QPoint(x + 11, y + 20)}));
}

void DrawTextCursor(QPainter& p, int x, int y) {
  p.setPen(Qt::black);
  p.drawLine(x + 13, y + 6, x + 13, y + 20);
  p.drawLine(x + 10, y + 5, x + 12, y + 5);
  p.drawLine(x + 14, y + 5, x + 16, y + 5);
  p.drawLine(x + 10, y + 21, x + 12, y + 21);
  p.drawLine(x + 14, y + 21, x + 16, y + 21);
}

// A raised face for a normal picture, a sunken green one for the selected tool.
void DrawCell(QPainter& p, int x, int y, bool selected) {
  const int s = kToolPictureSize;
  p.fillRect(x, y, s, s, selected ? kToolSelectedBackground : kFace);
  p.setPen(selected ? kShadow : kHighlight);
  p.drawLine(x, y, x + s - 1, y);
  p.drawLine(x, y, x, y + s - 1);
  p.setPen(selected ? kHighlight : kShadow);
  p.drawLine(x, y + s - 1, x + s - 1, y + s - 1);
  p.drawLine(x + s - 1, y, x + s - 1, y + s - 1);
}

}  // namespace

QImage MakeToolPalettePicture() {
  QImage image(kToolPaletteWidth, kToolPaletteHeight, QImage::Format_RGB32);
  image.fill(kShadow);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  using DrawFunction = void (*)(QPainter&, int, int);
  const DrawFunction pictures[kToolPictureCount] = {DrawArrow, DrawScissors, DrawGlueTube,
                                                    DrawEraser, DrawTextCursor};
  for (int column = 0; column < 2; ++column) {
    const int x = column * kToolSelectedColumnX;
    for (int tool = 0; tool < kToolPictureCount; ++tool) {
      const int y = tool * kToolPictureSize;
      DrawCell(p, x, y, column == 1);
      pictures[tool](p, x, y);
    }
  }
  return image;
}
