#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QRect>

// Dialog units to pixels through the dialog font: a quarter of the average character width
// horizontally, an eighth of the line height vertically. A dialog whose texts are wider in the
// desktop's font than in the one its layout was made for may widen its horizontal unit by a
// percentage (100 keeps it).
class DialogUnits {
public:
  explicit DialogUnits(const QFont& font, int widthPercent = 100) : metrics(font), percent(widthPercent) {}
  QRect Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
  }

private:
  int X(int units) const { return (units * metrics.averageCharWidth() * percent / 100 + 2) / 4; }
  int Y(int units) const { return (units * metrics.height() + 4) / 8; }
  QFontMetrics metrics;
  int percent;
};
