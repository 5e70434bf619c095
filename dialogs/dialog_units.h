#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QRect>

// Dialog units to pixels through the dialog font: a quarter of the average character width
// horizontally, an eighth of the line height vertically.
class DialogUnits {
public:
  explicit DialogUnits(const QFont& font) : metrics(font) {}
  QRect Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
  }

private:
  int X(int units) const { return (units * metrics.averageCharWidth() + 2) / 4; }
  int Y(int units) const { return (units * metrics.height() + 4) / 8; }
  QFontMetrics metrics;
};
