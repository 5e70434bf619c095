/*
 * Paints the ruler from the shared view record and the song, walking the beats with the same
 * WalkTempoBeats as the tempo box so that their columns agree. It keeps no scroll state of its
 * own, so whoever changes the offset or the zoom must update it.
 */
#include "views/editors/tempo_pos_bar.h"

#include <QPaintEvent>
#include <QPainter>

#include "model/song.h"
#include "views/editors/tempo_view.h"

namespace {
const QColor kRulerBackground(240, 100, 0);
// The ruler is laid out 23 pixels high, so a beat mark takes its last five rows, 18 to 22.
constexpr int kBeatMarkTop = 18;
}  // namespace

TempoPosBar::TempoPosBar(const TempoView& record, QWidget* parent, const WindowContext& context)
    : QWidget(parent), view(record), song(context.song) {
  setObjectName(QStringLiteral("TempoPosBarBoxClass32"));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);
}

// Bars count from 1, hence the remainder 1: zoom 1 numbers 1, 17, 33 and zoom 4 numbers 1, 5, 9.
bool TempoPosBar::NumbersBar(int bar, int zoom) {
  if (zoom <= 1) return bar % 16 == 1;
  if (zoom <= 6) return bar % 4 == 1;
  return true;
}

void TempoPosBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kRulerBackground);
  painter.setPen(Qt::black);
  painter.setFont(font());
  const int ascent = painter.fontMetrics().ascent();
  const int bottom = height() - 1;
  const int zoom = view.pixelsPerQuarter;
  WalkTempoBeats(song, view, width(), [&](int x, bool barStart, int bar) {
    if (x < 0) return;
    if (!barStart) {
      // The threshold of 12 matches the box's dotted beat lines; changing one alone would leave
      // marks without lines.
      if (zoom > 12) painter.drawLine(x, kBeatMarkTop, x, bottom);
      return;
    }
    painter.drawLine(x, 0, x, bottom);
    if (NumbersBar(bar, zoom)) painter.drawText(QPoint(x + 2, ascent), QString::asprintf("%i", bar));
  });
}
