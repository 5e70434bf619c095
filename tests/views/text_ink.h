#pragma once
// Tells text pixels from the rest in a grabbed view, whatever face and smoothing the machine's
// fonts give: a glyph's stem may cover no pixel whole, so a text pixel is the text colour
// blended at least half over the background, not the text colour exactly.
#include <QColor>
#include <QImage>
#include <QRect>
#include <cmath>

inline bool IsInk(QColor pixel, QColor ink, QColor background) {
  const double d[3] = {double(ink.red() - background.red()), double(ink.green() - background.green()),
                       double(ink.blue() - background.blue())};
  const double p[3] = {double(pixel.red() - background.red()), double(pixel.green() - background.green()),
                       double(pixel.blue() - background.blue())};
  const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (length2 == 0) return false;
  // How much of the ink the pixel holds, and how far it strays from that blend.
  const double coverage = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length2;
  double stray2 = 0;
  for (int c = 0; c < 3; ++c) stray2 += (p[c] - coverage * d[c]) * (p[c] - coverage * d[c]);
  return coverage >= 0.5 && coverage <= 1.05 && std::sqrt(stray2) <= 0.1 * std::sqrt(length2) + 3;
}

inline int CountInk(const QImage& image, const QRect& area, QColor ink, QColor background) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += IsInk(image.pixelColor(x, y), ink, background);
  return count;
}
