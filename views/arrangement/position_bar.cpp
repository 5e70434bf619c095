#include "views/arrangement/position_bar.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "ui/shell_handles.h"
#include "views/arrangement/arrangement_geometry.h"

namespace {

const QColor kBarBackground(240, 100, 0);
const QColor kBand(250, 250, 0);
const QColor kDotted(64, 64, 64);

// A locator (or the band) moves by four quarter notes per mouse move, whatever the signature.
int32_t LocatorStep(const CSong& song) { return 4 * song.GetTicksPerQuarter(); }

// Cursor 101 while the band is held; the toolkit's open hand until the frame has loaded it.
QCursor OpenHandCursor(const ShellHandles& handles) {
  const QCursor& loaded = handles.cursors[kCursorOpenHand];
  return loaded.shape() == Qt::BitmapCursor ? loaded : QCursor(Qt::OpenHandCursor);
}

}  // namespace

int ClampedX(int origin, int zoom, int32_t tick, int ticksPerQuarter) {
  if (ticksPerQuarter <= 0) return origin + 10;
  // The product is taken in 64 bits: far ticks at a large zoom do not fit 32.
  const int64_t x = origin + int64_t{zoom} * tick / ticksPerQuarter + 10;
  return static_cast<int>(std::clamp<int64_t>(x, -(int64_t{1} << 30), int64_t{1} << 30));
}

void WalkBars(const CSong& song, int origin, int zoom, int right,
              const std::function<void(const BarMark&)>& visit) {
  if (zoom <= 0) return;
  const int ticksPerQuarter = song.GetTicksPerQuarter();
  // k counts sixty-fourth notes, so beats down to a sixty-fourth step exactly; a sixty-fourth is
  // zoom / 16 pixels (a binary fraction, so the positions equal those of a sixteenth-note walk).
  const float pixelsPerSixtyFourth = static_cast<float>(zoom) / 16.0f;
  int beatsLeft = 0;
  int bar = 0;
  int step = 16;  // sixty-fourths per beat of the last bar start
  for (long long k = 0;; k += step) {
    const float offset = static_cast<float>(k) * pixelsPerSixtyFourth;
    const int x = static_cast<int>(offset) + origin + 10;
    if (x >= right) break;
    if (beatsLeft <= 0) {
      const int tick = static_cast<int>(offset * static_cast<float>(ticksPerQuarter) / static_cast<float>(zoom));
      uint8_t signature[4] = {4, 2, 24, 8};
      song.GetTimeSignatureAt(tick, signature);
      // A zero numerator would never end its bar; a power above 6 has no sixty-fourth step.
      beatsLeft = std::max<int>(signature[0], 1) - 1;
      step = 64 >> std::min<int>(signature[1], 6);
      ++bar;
      visit(BarMark{x, bar, true});
      if (x < 0) {
        // The bar start m bars on may be jumped to when it is still left of the client and
        // its tick, in the walk's own float arithmetic, is before the next signature: every
        // mark and signature look-up stepped over would then have been invisible and the same.
        const long long barSteps = static_cast<long long>(beatsLeft + 1) * step;
        const double nextSignature = song.NextSignatureTick(tick);
        auto canJump = [&](long long m) {
          const float jumped = static_cast<float>(k + m * barSteps) * pixelsPerSixtyFourth;
          if (static_cast<double>(jumped) + origin + 10 >= 0) return false;
          const float jumpedTick = jumped * static_cast<float>(ticksPerQuarter) / static_cast<float>(zoom);
          return static_cast<double>(jumpedTick) < nextSignature;
        };
        long long can = 0, cannot = 1;
        while (canJump(cannot)) {
          can = cannot;
          cannot *= 2;
        }
        while (cannot - can > 1) {
          const long long middle = can + (cannot - can) / 2;
          (canJump(middle) ? can : cannot) = middle;
        }
        if (can > 0) {
          // Land on the bar start k + can bars: the loop's step brings k there, as a bar start.
          k += can * barSteps - step;
          bar += static_cast<int>(can) - 1;
          beatsLeft = 0;
        }
      }
    } else {
      --beatsLeft;
      visit(BarMark{x, bar, false});
    }
  }
}

int ArrangementPositionBar::bandDrag = 0;
int ArrangementPositionBar::endLocatorDrag = 0;

ArrangementPositionBar::ArrangementPositionBar(QWidget* parent, const WindowContext& context)
    : QFrame(parent), song(context.song), engine(context.engine), handles(context.handles) {
  setObjectName("PosBarBoxClass32");
  setProperty("childId", kChildId);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);
  // Moves without a button end a drag whose release happened elsewhere.
  setMouseTracking(true);
}

int ArrangementPositionBar::TickToX(int32_t tick) const {
  return ClampedX(song.GetScrollX(), song.GetZoom(), tick, song.GetTicksPerQuarter());
}

void ArrangementPositionBar::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setClipRect(contentsRect());
  p.translate(ClientOrigin());
  const QRect client(QPoint(0, 0), contentsRect().size());
  p.fillRect(client, kBarBackground);

  // The band is drawn between the two locators whichever comes first.
  const int xStart = TickToX(song.GetLocatorStart());
  const int xEnd = TickToX(song.GetLocatorEnd());
  p.fillRect(QRect(QPoint(std::min(xStart, xEnd), 0), QPoint(std::max(xStart, xEnd) - 1, kBandBottom - 1)),
             kBand);

  p.setPen(QPen(kDotted, 1, Qt::DotLine));
  p.drawLine(0, kBandBottom, client.right(), kBandBottom);

  p.setPen(QPen(Qt::black, 1));
  p.setBackgroundMode(Qt::TransparentMode);
  const int zoom = song.GetZoom();
  const int bottom = client.bottom();
  const QFontMetrics metrics(p.font());
  WalkBars(song, song.GetScrollX(), zoom, client.width(), [&](const BarMark& mark) {
    if (mark.x < 0) return;
    if (mark.barStart) {
      const bool numbered = zoom == 1 ? mark.bar % 16 == 1 : zoom <= 6 ? mark.bar % 4 == 1 : true;
      if (!numbered) return;
      p.drawLine(mark.x, 0, mark.x, bottom);
      p.drawText(mark.x + 2, metrics.ascent(), QString::number(mark.bar));
    } else if (zoom > 8) {
      p.drawLine(mark.x, 18, mark.x, bottom);
    }
  });
}

void ArrangementPositionBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QFrame::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint() - ClientOrigin();
  if (point.y() >= kBandBottom) {
    setCursor(Qt::CrossCursor);
    if (!engine.playing) {
      // Left of tick 0 (the margin) the play position stays at the start of the song.
      engine.positionTick = static_cast<uint32_t>(std::max(ArrangementGeometry(song).XToTick(point.x()), 0));
    }
    return;
  }
  const int xEnd = TickToX(song.GetLocatorEnd());
  const int xStart = TickToX(song.GetLocatorStart());
  if (xEnd - 5 < point.x() && point.x() < xEnd + 5) {
    // A locator drag is one step; it ends with the release.
    song.history.EndOpenSteps(song);
    song.history.BeginStep(song, "Locateurs");
    setCursor(Qt::PointingHandCursor);
    endLocatorDrag = 1;
  } else if (xStart < point.x() && point.x() < xEnd - 5) {
    song.history.EndOpenSteps(song);
    song.history.BeginStep(song, "Locateurs");
    setCursor(OpenHandCursor(handles));
    bandDrag = 1;
  }
}

void ArrangementPositionBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint() - ClientOrigin();
  const bool held = event->buttons() & Qt::LeftButton;
  const int zoom = song.GetZoom();
  const int32_t step = LocatorStep(song);
  if (held && bandDrag) {
    setCursor(OpenHandCursor(handles));
    const int xStart = TickToX(song.GetLocatorStart());
    int32_t delta = 0;
    if (point.x() > xStart + 2 * zoom) {
      delta = step;
    } else if (point.x() < xStart - 2 * zoom) {
      delta = -step;
    }
    if (delta != 0) {
      song.ChangeLocatorStart(delta);
      song.ChangeLocatorEnd(delta);
      update();
    }
  } else if (held && endLocatorDrag) {
    setCursor(Qt::PointingHandCursor);
    const int xEnd = TickToX(song.GetLocatorEnd());
    int32_t delta = 0;
    if (point.x() > xEnd + 2 * zoom) {
      delta = step;
    } else if (point.x() < xEnd - 2 * zoom) {
      delta = -step;
    }
    if (delta != 0) {
      song.ChangeLocatorEnd(delta);
      update();
    }
  } else if (bandDrag || endLocatorDrag) {
    setCursor(Qt::ArrowCursor);
    bandDrag = 0;
    endLocatorDrag = 0;
    song.history.EndOpenSteps(song);
  }
}

void ArrangementPositionBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QFrame::mouseReleaseEvent(event);
    return;
  }
  setCursor(Qt::ArrowCursor);
  bandDrag = 0;
  endLocatorDrag = 0;
  song.history.EndOpenSteps(song);
}

void ArrangementPositionBar::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  emit FocusNotice(kChildId, 1);
}

void ArrangementPositionBar::focusOutEvent(QFocusEvent* event) {
  QFrame::focusOutEvent(event);
  emit FocusNotice(kChildId, 2);
}
