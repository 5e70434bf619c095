/*
 * Paints a sheet of level meters, one row per level, with the light on the left and the bar on the
 * right. MakeLevelMeterPicture paints it anew on each call, while LevelMeterPicture keeps a single
 * copy.
 */
#include "resources/level_meter_picture.h"

#include <QPainter>

namespace {

constexpr int kSegments = 4;

void DrawLight(QPainter& p, int level) {
  const int top = level * kLevelMeterHeight;
  QColor face;
  if (level == 0) {
    face = QColor(110, 110, 110);
  } else if (level < 4) {
    // Green brightens with the level: 160 at level 1, 200 at 2 and 240 at 3.
    face = QColor(0, 120 + 40 * level, 0);
  } else {
    face = QColor(190, 250, 40);
  }
  p.fillRect(0, top, kLevelMeterWidth, kLevelMeterHeight, QColor(30, 30, 30));
  p.fillRect(1, top + 1, kLevelMeterWidth - 2, kLevelMeterHeight - 2, face);
}

// Four segments with 1-pixel gaps inside a 1-pixel dark frame: 1 + 5 + 1 + 5 + 1 + 5 + 1 + 4 + 1 = 24,
// so the last segment is one pixel narrower than the others.
void DrawBar(QPainter& p, int level) {
  static const QColor litColours[kSegments] = {QColor(0, 200, 0), QColor(80, 230, 0), QColor(240, 220, 0),
                                               QColor(240, 40, 0)};
  const int left = kLevelMeterBarColumnX, top = level * kLevelMeterHeight;
  p.fillRect(left, top, kLevelMeterWidth, kLevelMeterHeight, QColor(20, 20, 20));
  for (int s = 0; s < kSegments; ++s) {
    const int x = left + 1 + 6 * s;
    // The last segment starts at left + 19 and gets 24 - 1 - 19 = 4 pixels, which leaves the
    // frame's right edge free.
    const int width = (s == kSegments - 1) ? left + kLevelMeterWidth - 1 - x : 5;
    const QColor colour = s < level ? litColours[s] : QColor(50, 60, 50);
    p.fillRect(x, top + 1, width, kLevelMeterHeight - 2, colour);
  }
}

}  // namespace

QImage MakeLevelMeterPicture() {
  QImage image(2 * kLevelMeterWidth, kLevelMeterLevels * kLevelMeterHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  for (int level = 0; level < kLevelMeterLevels; ++level) {
    DrawLight(p, level);
    DrawBar(p, level);
  }
  return image;
}

const QImage& LevelMeterPicture() {
  // Painted on the first call; the reference stays valid until the program ends.
  static const QImage picture = MakeLevelMeterPicture();
  return picture;
}
