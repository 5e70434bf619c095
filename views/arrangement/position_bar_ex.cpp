/*
 * Paints the ruler back to front: the sequence's extent, the dotted line, then the marks that
 * WalkBars hands back, so lines and numbers stay on top of the fill. The view's pointers are
 * followed at each paint, so the record behind them has to outlive the bar. Extent and marks line
 * up because both use the same origin, zoom and 10 pixel margin.
 */
#include "views/arrangement/position_bar_ex.h"

#include <QPaintEvent>
#include <QPainter>

#include "model/sequence.h"
#include "model/song.h"
#include "ui/shell_handles.h"
#include "views/arrangement/position_bar.h"

namespace {

const QColor kExtent(240, 100, 0);
const QColor kDotted(64, 64, 64);
constexpr int kDottedY = 20;
constexpr int kBeatTop = 30;

}  // namespace

MatrixPositionBar::MatrixPositionBar(QWidget* parent, const WindowContext& context, PositionBarExView view)
    : QFrame(parent), song(context.song), view(view) {
  setObjectName("PosBarExBoxClass32");
  setProperty("childId", kChildId);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  QPalette colours = palette();
  colours.setBrush(QPalette::Window, context.handles.lightBlueBrush);
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);
}

// A missing pointer counts as 0; with a zoom of 0 every tick lands on offsetX + 10.
int MatrixPositionBar::TickToX(int32_t tick) const {
  const int32_t offsetX = view.offsetX ? *view.offsetX : 0;
  const int32_t zoom = view.pixelsPerQuarter ? *view.pixelsPerQuarter : 0;
  return ClampedX(offsetX, zoom, tick, song.GetTicksPerQuarter());
}

void MatrixPositionBar::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setClipRect(contentsRect());
  p.translate(ClientOrigin());
  const QRect client(QPoint(0, 0), contentsRect().size());
  const int bottom = client.bottom();

  const CSequence* sequence = view.sequence ? *view.sequence : nullptr;
  if (sequence) {
    const int left = TickToX(sequence->startTick);
    const int right = TickToX(sequence->endTick);
    // A QRect built from two corners includes both, hence right - 1. With offset 0, zoom 32 and 96
    // ticks per quarter, ticks 96 to 288 give 42 and 106, so x 42..105 is filled: 64 pixels for
    // two quarters.
    p.fillRect(QRect(QPoint(left, 0), QPoint(right - 1, bottom)), kExtent);
  }

  p.setPen(QPen(kDotted, 1, Qt::DotLine));
  p.drawLine(0, kDottedY, client.right(), kDottedY);

  if (!view.offsetX || !view.pixelsPerQuarter) return;
  p.setPen(QPen(Qt::black, 1));
  p.setBackgroundMode(Qt::TransparentMode);
  const QFontMetrics metrics(p.font());
  WalkBars(song, *view.offsetX, *view.pixelsPerQuarter, client.width(), [&](const BarMark& mark) {
    if (mark.x < 0) return;
    if (mark.barStart) {
      p.drawLine(mark.x, 0, mark.x, bottom);
      p.drawText(mark.x + 2, metrics.ascent(), QString::number(mark.bar));
    } else {
      p.drawLine(mark.x, kBeatTop, mark.x, bottom);
    }
  });
}
