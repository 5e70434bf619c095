#include "views/arrangement/arr_editor_box.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <limits>
#include <vector>

#include "engine/midi_engine.h"
#include "model/sequence.h"
#include "model/song.h"
#include "ui/text_encoding.h"
#include "ui/view_options.h"
#include "ui/view_pace.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/position_bar.h"

namespace {

const QColor kCreamBackground(243, 240, 203);
const QColor kBeatLine(64, 64, 64);
const QColor kUnselectedSequence(128, 128, 128);
const QColor kTake(192, 192, 192);
const QColor kPlayCursor(127, 127, 0);

// Lanes are inset: a sequence bar starts 3 pixels below its lane line and stops at the next.
constexpr int kLaneInset = 3;

// A one-pixel dotted vertical line: every other pixel from the top.
void DrawDottedVerticalLine(QPainter& painter, int x, int height) {
  std::vector<QPoint> dots;
  dots.reserve(static_cast<size_t>(height / 2 + 1));
  for (int y = 0; y < height; y += 2) dots.emplace_back(x, y);
  painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
}

}  // namespace

ArrangementDragState& TheArrangementDragState() {
  static ArrangementDragState state;
  return state;
}

QRect& ThePlayCursorStrip() {
  static QRect strip;
  return strip;
}

std::array<int32_t, 16>& TheLastRecordedTicks() {
  static std::array<int32_t, 16> ticks{};
  return ticks;
}

int ArrEditorBox::TickToX(int64_t tick) const {
  const CSong& song = context.song;
  // Wide arithmetic: a tick read from a file times the zoom may not fit 32 bits. Far-off
  // results are held well inside the int range so the pixel offsets added to them stay valid.
  const int64_t x = song.GetScrollX() + song.GetZoom() * tick / song.GetTicksPerQuarter() + kMargin;
  constexpr int64_t kFar = std::numeric_limits<int>::max() / 4;
  return static_cast<int>(std::clamp(x, -kFar, kFar));
}

ArrEditorBox::ArrEditorBox(ArrangementView& record, QWidget* parent, const WindowContext& context)
    : QWidget(parent), context(context), view(record) {
  setObjectName(QStringLiteral("ArrEditorBoxClass32"));
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint fills everything: no erase needed
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);  // a drag whose button came up elsewhere ends at the next move
  ApplyToolCursor();
  const int left = TickToX(context.engine.positionTick.load()) - 1;
  ThePlayCursorStrip() = QRect(left, 0, 3, height());
  pollTimer.setTimerType(Qt::PreciseTimer);
  pollTimer.setInterval(kTimerPeriodMs);
  connect(&pollTimer, &QTimer::timeout, this, &ArrEditorBox::TimerTick);
  ViewPace::Instance().Add(&pollTimer, [this] { TimerTick(); });
}

ArrEditorBox::~ArrEditorBox() = default;

void ArrEditorBox::TimerTick() {
  CMidiEngine& engine = context.engine;
  const bool recording = engine.recording.load() != 0;
  if (wasRecording && !recording) {
    // The takes drawn in light gray are sequences now: draw them as such.
    wasRecording = false;
    update();
    return;
  }
  wasRecording = recording;
  if (recording) {
    std::array<int32_t, 16>& last = TheLastRecordedTicks();
    bool changed = false;
    for (int i = 0; i < 16; ++i) {
      const int32_t tick = engine.recordSpan[i].lastTick.load();
      if (tick != last[static_cast<size_t>(i)]) changed = true;
      last[static_cast<size_t>(i)] = tick;
    }
    if (changed) {
      update();
      return;
    }
  }
  // The strip starts 2 pixels left of the cursor's line.
  const int x = TickToX(engine.positionTick.load()) - 2;
  ArrangementWindow* window = TheArrangementWindow(context.handles);
  if (x > width() - 1 && window != nullptr && engine.playing.load() != 0 && FollowsPlayback()) {
    window->Scroll(Qt::Horizontal, ScrollCode::PageForward);
    return;
  }
  const QRect strip(x, 0, 4, height());
  QRect& kept = ThePlayCursorStrip();
  if (strip != kept) {
    update(strip.united(kept));
    kept = strip;
  }
}

void ArrEditorBox::paintEvent(QPaintEvent* event) {
  const CSong& song = context.song;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(rect(), song.GetWhiteBackground() == 1 ? QColor(Qt::white) : kCreamBackground);
  if (song.GetGridVisible() == 1) PaintGrid(painter);
  PaintSequences(painter, event->rect());
  PaintTakes(painter);
  PaintPlayCursor(painter);
}

void ArrEditorBox::PaintGrid(QPainter& painter) {
  const CSong& song = context.song;
  const int zoom = song.GetZoom();
  const int bottom = height();
  painter.setPen(QPen(Qt::black, 0));
  WalkBars(song, song.GetScrollX(), zoom, width(), [&](const BarMark& mark) {
    if (mark.x < 0) return;
    if (mark.barStart) {
      // At the smallest zoom bar lines would touch: only every sixteenth bar is drawn.
      if (zoom >= 2 || mark.bar % 16 == 1) {
        painter.setPen(QPen(Qt::black, 0));
        painter.drawLine(mark.x, 0, mark.x, bottom - 1);
      }
    } else if (zoom > 8) {
      painter.setPen(QPen(kBeatLine, 0));
      DrawDottedVerticalLine(painter, mark.x, bottom);
    }
  });
  painter.setPen(QPen(Qt::black, 0));
  const int scrollY = song.GetScrollY();
  const int laneHeight = song.GetTrackHeight();
  for (int i = 0; i <= song.GetTrackCount(); ++i) {
    const int y = scrollY + laneHeight * i;
    painter.drawLine(0, y, width() - 1, y);
  }
}

void ArrEditorBox::PaintSequences(QPainter& painter, const QRect& damaged) {
  const CSong& song = context.song;
  const int scrollY = song.GetScrollY();
  const int laneHeight = song.GetTrackHeight();
  painter.setFont(QApplication::font());
  for (const CSequence* sequence = song.GetLists()->sequenceHead; sequence != nullptr; sequence = sequence->next) {
    const int left = TickToX(sequence->startTick);
    const int right = TickToX(sequence->endTick) - 1;
    const int top = scrollY + laneHeight * sequence->track + kLaneInset;
    const int bottom = top + laneHeight - kLaneInset;
    // The body covers left..right-1 and top..bottom-1; the white edge runs along the top and
    // down the right side at x = right.
    const QRect body(left, top, right - left, bottom - top);
    // Body, edges and name lie within left..right, top..bottom.
    if (right < damaged.left() || left > damaged.right() || bottom < damaged.top() || top > damaged.bottom()) continue;
    if (!body.isEmpty()) painter.fillRect(body, sequence->selected ? QColor(Qt::black) : kUnselectedSequence);
    painter.setPen(QPen(Qt::white, 0));
    if (right > left) painter.drawLine(left, top, right - 1, top);
    if (bottom > top) painter.drawLine(right, top, right, bottom - 1);
    if (!body.isEmpty()) {
      painter.save();
      painter.setClipRect(body, Qt::IntersectClip);
      painter.drawText(body, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       FromWindows1252(sequence->name));
      painter.restore();
    }
  }
}

void ArrEditorBox::PaintTakes(QPainter& painter) {
  const CMidiEngine& engine = context.engine;
  if (engine.recording.load() == 0) return;
  const CSong& song = context.song;
  const int laneHeight = song.GetTrackHeight();
  for (int i = 0; i < 16; ++i) {
    const int32_t start = engine.recordSpan[i].startTick.load();
    const int32_t last = engine.recordSpan[i].lastTick.load();
    if (start >= last) continue;
    const int left = TickToX(start);
    const int right = TickToX(last) - 1;
    const int top = song.GetScrollY() + laneHeight * i + kLaneInset;
    const int bottom = top + laneHeight - kLaneInset;
    if (right > left && bottom > top) painter.fillRect(QRect(left, top, right - left, bottom - top), kTake);
  }
}

void ArrEditorBox::PaintPlayCursor(QPainter& painter) {
  const int x = TickToX(context.engine.positionTick.load());
  // A 3-pixel pen centred on x.
  painter.fillRect(QRect(x - 1, 0, 3, height()), kPlayCursor);
}
