/*
 * Paints one kind of a sequence's events as stalks and turns mouse gestures and keys into edits of
 * them. The press picks a gesture from the modifiers and the chosen span, the moves carry it on
 * and the release ends it. Changes to events go through the lane functions, between BeginEdit and
 * EndEdit. Freehand and Move keep that edit open from press to release, while Line, Scale and the
 * span's keys open and close it in one go.
 */
#include "views/editors/controller_lane.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "model/edit_history.h"
#include "model/events.h"
#include "model/sequence.h"
#include "model/song.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_view.h"
#include "views/editors/value_tip.h"

namespace {

// Half of this is also kept free above the highest value, so that the head of a stalk at the
// maximum is not cut off.
constexpr int kHeadSize = 4;
const QColor kStalk(0, 0, 160);
const QColor kStalkInSpan(200, 0, 0);
const QColor kSpanBackground(210, 225, 255);
const QColor kRestLine(190, 190, 190);

constexpr char kEditName[] = "Contrôleur";

}  // namespace

// At 480 ticks a quarter this gives 30 ticks. A resolution below 16 would give 0, hence the floor
// of 1.
int ControllerLane::DrawStep(const CSong& song) { return std::max(1, song.GetTicksPerQuarter() / 16); }

ControllerLane::ControllerLane(MatrixView& viewState, CSong& songModel, MatrixBox* gridBox, LaneChoice lane,
                               QWidget* parent)
    : QWidget(parent), view(viewState), song(songModel), grid(gridBox), choice(lane) {
  setObjectName(QStringLiteral("ControllerLane"));
  // Qt does not erase the background for this widget, so paintEvent has to fill the whole damaged
  // area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  grid->installEventFilter(this);
}

void ControllerLane::SetChoice(LaneChoice lane) {
  choice = lane;
  ClearSpan();
  update();
}

int ControllerLane::TickToX(int tick) const { return grid->TickToX(tick); }

// Undoes the grid's TickToX with the margin, scroll offset and zoom, so it has to change whenever
// the grid's mapping does. With 96 pixels and 480 ticks a quarter, 10 pixels past the origin give
// tick 50. The product is taken in 64 bits, and a point left of the origin gives 0.
int ControllerLane::XToTick(int x) const {
  const int zoom = std::max(1, view.pixelsPerQuarter);
  const long long pixels = static_cast<long long>(x) - MatrixBox::kMargin - view.offsetX;
  const long long tick = pixels * song.GetTicksPerQuarter() / zoom;
  return static_cast<int>(std::clamp<long long>(tick, 0, INT32_MAX));
}

int ControllerLane::ValueToY(int value) const {
  const int span = std::max(1, height() - 1 - kHeadSize / 2);
  const int maximum = LaneMaximum(choice);
  return height() - 1 - static_cast<int>(static_cast<long long>(std::clamp(value, 0, maximum)) * span / maximum);
}

// Adding span / 2 rounds to the nearest value, so that a stalk's own y leads back to its value
// when the lane has enough pixels. With a height of 103 and a maximum of 127, span is 100: value
// 64 lies at y 52, and y 52 gives (50 * 127 + 50) / 100 = 64. A pointer above or below the lane
// gets the maximum or 0.
int ControllerLane::YToValue(int y) const {
  const int span = std::max(1, height() - 1 - kHeadSize / 2);
  const int maximum = LaneMaximum(choice);
  const long long value = (static_cast<long long>(height() - 1 - y) * maximum + span / 2) / span;
  return static_cast<int>(std::clamp<long long>(value, 0, maximum));
}

int ControllerLane::LaneNote() const {
  if (view.sequence == nullptr) return -1;
  for (const CObjectEvent* e = view.sequence->firstEvent; e; e = e->next) {
    if (e->GetStatus() != kStatusNote) continue;
    const auto* note = static_cast<const CObjectEventNote*>(e);
    if (note->selected) return note->note & 0x7F;
  }
  return -1;
}

// Accepts the ends in either order, as a drag may run leftwards. Both ends belong to the span.
void ControllerLane::ChooseSpan(int first, int last) {
  spanFirst = std::min(first, last);
  spanLast = std::max(first, last);
  spanChosen = true;
  update();
}

void ControllerLane::ClearSpan() {
  spanChosen = false;
  update();
}

void ControllerLane::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect damaged = event->rect();
  painter.fillRect(damaged, Qt::white);
  if (spanChosen) {
    const int left = TickToX(spanFirst), right = TickToX(spanLast);
    // A span of a single tick still shows as a band one pixel wide.
    painter.fillRect(QRect(QPoint(left, 0), QPoint(std::max(left, right), height() - 1)) & damaged, kSpanBackground);
  }
  const int bottom = height() - 1;
  // The pitch bend rests in the middle: its stalks grow from there.
  const int base = choice.kind == LaneKind::PitchBend ? ValueToY(8192) : bottom;
  if (choice.kind == LaneKind::PitchBend) {
    painter.setPen(kRestLine);
    painter.drawLine(damaged.left(), base, damaged.right(), base);
  }
  if (view.sequence == nullptr) return;
  const int note = LaneNote();
  if (choice.kind == LaneKind::KeyPressure && note < 0) {
    painter.setPen(Qt::gray);
    painter.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Sélectionnez une note"));
    return;
  }
  // Only the events within the damaged strip are drawn, so a dense lane costs its width.
  const int firstTick = XToTick(damaged.left() - kHeadSize);
  // The strip is widened by a head's size on both sides, because an event just outside it can have
  // a head that reaches in.
  const int lastTick = XToTick(damaged.right() + kHeadSize) + 1;
  int lastX = INT32_MIN, lastTop = 0;
  for (const CObjectEvent* e = view.sequence->firstEvent; e; e = e->next) {
    if (e->tick < firstTick || e->tick > lastTick) continue;
    const int value = LaneValueOf(e, choice, note);
    if (value < 0) continue;
    const int x = TickToX(e->tick);
    const int top = ValueToY(value);
    // Events on the same pixel column draw once unless they reach further.
    if (x == lastX && top == lastTop) continue;
    lastX = x;
    lastTop = top;
    const bool inSpan = spanChosen && e->tick >= spanFirst && e->tick <= spanLast;
    const QColor colour = inSpan ? kStalkInSpan : kStalk;
    painter.fillRect(QRect(QPoint(x, std::min(top, base)), QPoint(x, std::max(top, base))), colour);
    painter.fillRect(QRect(x - kHeadSize / 2, top - kHeadSize / 2, kHeadSize, kHeadSize), colour);
  }
  // Only a preview: the line's events are written at the release.
  if (gesture == Gesture::Line) {
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawLine(TickToX(pressed.tick), ValueToY(pressed.value), TickToX(last.tick), ValueToY(last.value));
  }
}

QString ControllerLane::TipText(int value) const {
  // The bend is stored from 0 with its rest at 8192 and is shown signed: 8192 reads 0 and 0 reads
  // -8192.
  if (choice.kind == LaneKind::PitchBend) return QString::number(value - 8192);
  return QString::number(value);
}

// Up the lane's height doubles the values, down it takes them to nothing.
int ControllerLane::ScalePercent(int y) const {
  const int h = std::max(1, height());
  // Counted from the height of the press: in a lane 100 pixels high, a press at y 80 and a pointer
  // at y 30 give 150 percent.
  return std::clamp(100 + (pressY - y) * 100 / h, 0, 200);
}

void ControllerLane::BeginEdit(const char* name) {
  // Closes a step that is still open before starting this one, so the two do not run together. The
  // sequence is passed to the history before any of its events change.
  song.history.EndOpenSteps(song);
  song.history.BeginStep(song, name);
  song.history.TouchSequence(view.sequence);
}

void ControllerLane::EndEdit() {
  song.history.EndOpenSteps(song);
  update();
  emit Edited();
}

void ControllerLane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || view.sequence == nullptr) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QPoint point = event->position().toPoint();
  pressed = last = {XToTick(point.x()), YToValue(point.y())};
  pressY = point.y();
  const Qt::KeyboardModifiers keys = event->modifiers();
  const bool inSpan = spanChosen && pressed.tick >= spanFirst && pressed.tick <= spanLast;
  // Ctrl is tested first, so it starts a new span even when pressed inside the old one. Alt counts
  // only inside the span; elsewhere the press draws.
  if (keys & Qt::ControlModifier) {
    gesture = Gesture::Choose;
    ChooseSpan(pressed.tick, pressed.tick);
    TheValueTip().ShowTip(this, point.x(), point.y(), TipText(pressed.value));
    return;
  }
  if (inSpan && (keys & Qt::AltModifier)) {
    gesture = Gesture::Scale;
    TheValueTip().ShowTip(this, point.x(), point.y(), QStringLiteral("100 %"));
    return;
  }
  if (inSpan) {
    gesture = Gesture::Move;
    BeginEdit(kEditName);
    TheValueTip().ShowTip(this, point.x(), point.y(), TipText(pressed.value));
    return;
  }
  ClearSpan();
  gesture = keys & Qt::ShiftModifier ? Gesture::Line : Gesture::Freehand;
  if (gesture == Gesture::Freehand) {
    BeginEdit(kEditName);
    // A line from the point to itself, so a click without a drag already sets a value.
    DrawLaneLine(song, view.sequence, choice, LaneNote(), pressed, pressed, DrawStep(song));
  }
  update();
  TheValueTip().ShowTip(this, point.x(), point.y(), TipText(pressed.value));
}

void ControllerLane::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || gesture == Gesture::None) return;
  const QPoint point = event->position().toPoint();
  const LanePoint now{XToTick(point.x()), YToValue(point.y())};
  switch (gesture) {
    case Gesture::Freehand:
      // Each move draws from the previous pointer position, which leaves no gaps when the pointer
      // jumps over several steps.
      DrawLaneLine(song, view.sequence, choice, LaneNote(), last, now, DrawStep(song));
      break;
    case Gesture::Choose: ChooseSpan(pressed.tick, now.tick); break;
    case Gesture::Move: {
      const int note = LaneNote();
      const int deltaTicks = now.tick - last.tick, deltaValue = now.value - last.value;
      // The deltas are counted from the last move, not from the press, because the events have
      // already been moved that far. The span moves along with its events, so the next move finds
      // the same ones.
      if (MoveLaneSpan(song, view.sequence, choice, note, spanFirst, spanLast, deltaTicks, deltaValue)) {
        spanFirst += deltaTicks;
        spanLast += deltaTicks;
        break;
      }
      // The sequence's ends hold the span in time: the values still follow the pointer, and
      // later moves in time count from where the span stopped.
      MoveLaneSpan(song, view.sequence, choice, note, spanFirst, spanLast, 0, deltaValue);
      // last.tick stays as it was. If the span was refused a move from tick 240 to 120, a pointer
      // back at 240 gives a time delta of 0, and the span does not drift away from the pointer.
      last.value = now.value;
      update();
      TheValueTip().UpdateTip(TipText(now.value));
      return;
    }
    // The values stay as they are until the release, which applies the final percentage once;
    // scaling at every move would compound the percentages.
    case Gesture::Scale: TheValueTip().UpdateTip(QStringLiteral("%1 %").arg(ScalePercent(point.y()))); break;
    default: break;
  }
  last = now;
  update();
  if (gesture != Gesture::Scale) TheValueTip().UpdateTip(TipText(now.value));
}

void ControllerLane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || gesture == Gesture::None) return;
  const QPoint point = event->position().toPoint();
  const Gesture ended = gesture;
  // Cleared before the edit ends, so that the repaint no longer shows the dashed line and whatever
  // reacts to Edited finds no gesture running.
  gesture = Gesture::None;
  switch (ended) {
    case Gesture::Freehand:
    case Gesture::Move: EndEdit(); break;
    case Gesture::Line: {
      BeginEdit(kEditName);
      DrawLaneLine(song, view.sequence, choice, LaneNote(), pressed, {XToTick(point.x()), YToValue(point.y())},
                   DrawStep(song));
      EndEdit();
      break;
    }
    case Gesture::Scale: {
      BeginEdit(kEditName);
      ScaleLaneSpan(song, view.sequence, choice, LaneNote(), spanFirst, spanLast, ScalePercent(point.y()));
      EndEdit();
      break;
    }
    // Choosing a span changes no event, so there is no edit to close.
    default: update(); break;
  }
}

int ControllerLane::DeleteSpan() {
  if (!spanChosen || view.sequence == nullptr) return 0;
  BeginEdit(kEditName);
  const int done = DeleteLaneSpan(song, view.sequence, choice, LaneNote(), spanFirst, spanLast);
  EndEdit();
  return done;
}

// The step passed on grows with the lane's range: a maximum of 127 gives 128 / 64 = 2, and one of
// 16383 gives 256. It is never below 2.
int ControllerLane::ThinSpan() {
  if (!spanChosen || view.sequence == nullptr) return 0;
  BeginEdit(kEditName);
  // Steps smaller than a 64th of the range go.
  const int done = ThinLaneSpan(song, view.sequence, choice, LaneNote(), spanFirst, spanLast,
                                std::max(2, (LaneMaximum(choice) + 1) / 64));
  EndEdit();
  return done;
}

void ControllerLane::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && spanChosen) {
    DeleteSpan();
    return;
  }
  if (event->key() == Qt::Key_T && event->modifiers() == Qt::NoModifier && spanChosen) {
    ThinSpan();
    return;
  }
  if (event->key() == Qt::Key_Escape && spanChosen) {
    ClearSpan();
    return;
  }
  // Keys that find no span go to the base class, which leaves them to the parent, so Escape or
  // Delete can still act there.
  QWidget::keyPressEvent(event);
}

bool ControllerLane::eventFilter(QObject* watched, QEvent* event) {
  // The grid's play cursor repaints a narrow strip 33 times a second: only wider repaints
  // (scroll, zoom, edits) concern the lane.
  if (watched == grid && event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->rect().width() > 8) {
    update();
  }
  // The grid's event is only observed; returning true would keep the grid from painting.
  return false;
}
