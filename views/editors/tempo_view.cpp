/*
 * Converts between song ticks and columns, and walks beats and bars with the same offset and
 * 10-pixel margin, so lines and tempo bars share columns.
 */
#include "views/editors/tempo_view.h"

#include <algorithm>
#include <cmath>

#include "model/song.h"

int TempoView::TickToX(int tick, int ticksPerQuarter) const {
  // The product is 64-bit because tick times zoom can pass the int range. With 480 ticks per
  // quarter and zoom 10, tick 960 gives 20, so column 30 unscrolled.
  const int64_t scaled = int64_t{tick} * pixelsPerQuarter / std::max(1, ticksPerQuarter);
  return static_cast<int>(offsetX + scaled + 10);
}

int TempoView::XToTick(int x, int ticksPerQuarter) const {
  const int64_t column = std::max(x - offsetX - 10, 0);
  return static_cast<int>(column * ticksPerQuarter / std::max(1, static_cast<int>(pixelsPerQuarter)));
}

int TempoView::BarTicks(int ticksPerQuarter) const {
  return ticksPerQuarter * kBarWidth / std::max(1, static_cast<int>(pixelsPerQuarter));
}

void WalkTempoBeats(const CSong& song, const TempoView& view, int rightEdge,
                    const std::function<void(int x, bool barStart, int bar)>& visit) {
  const int zoom = std::max(1, static_cast<int>(view.pixelsPerQuarter));
  const float pixelsPerSixteenth = static_cast<float>(zoom) / 4.0f;
  const int ppq = song.GetTicksPerQuarter();
  float sixteenths = 0.0f;
  int beatsLeft = 0;
  int bar = 0;
  int power = 2;
  for (;;) {
    const float pixels = sixteenths * pixelsPerSixteenth;
    const int x = static_cast<int>(pixels) + view.offsetX + 10;
    if (x >= rightEdge) break;
    if (beatsLeft > 0) {
      --beatsLeft;
      visit(x, false, bar);
    } else {
      uint8_t signature[4] = {4, 2, 24, 8};
      song.GetTimeSignatureAt(static_cast<int>(static_cast<float>(ppq) * pixels / static_cast<float>(zoom)),
                              signature);
      // In 6/8 (6, power 3) five beats follow the bar start, each 16 / 8 = 2 sixteenths long. The
      // cap of 6 keeps the step at 0.25 or more, so the walk advances.
      beatsLeft = std::max(0, signature[0] - 1);
      power = std::min<int>(signature[1], 6);
      ++bar;
      visit(x, true, bar);
    }
    sixteenths += std::ldexp(16.0f, -power);
  }
}
