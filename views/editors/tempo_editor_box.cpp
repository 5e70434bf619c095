/*
 * Draws the song's tempo list as bars and edits it with the mouse and the Delete key. A left press
 * goes through HitTest, which leaves at most the hit tempo selected; each move then runs
 * ValueDragStep or MoveDragStep on the first selected tempo, until the release or a move without
 * the button ends the drag. The press on a bar opens a history step and EndDrag closes it, so the
 * two must stay paired. An edit is followed by FollowTempoChange on the engine. StepCursor
 * repaints just the strips around the old and new play cursor.
 */
#include "views/editors/tempo_editor_box.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "engine/midi_engine.h"
#include "model/intrusive_list.h"
#include "model/note_grid.h"
#include "model/song.h"
#include "ui/view_pace.h"
#include "views/editors/value_tip.h"
#include "views/editors/tempo_keys.h"

namespace {

const QColor kBeatLine(164, 164, 164);
const QColor kValueLine(194, 194, 194);
const QColor kUnselectedBar(128, 128, 128);
const QColor kScaleNumber(255, 0, 0);
const QColor kPlayCursor(127, 127, 0);

constexpr int kValueTopMargin = 10;    // a press this far above a bar's top still grabs its value
constexpr int kValueBottomMargin = 5;  // ... and down to this far below it

CObjectMetaEventTempo* NextTempo(const CObjectMetaEventTempo* tempo) {
  return static_cast<CObjectMetaEventTempo*>(tempo->next);
}

}  // namespace

TempoEditorBox::TempoEditorBox(TempoView& record, QWidget* parent, const WindowContext& context)
    : QWidget(parent), view(record), context(context) {
  setObjectName(QStringLiteral("TempoEditorBoxClass32"));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::StrongFocus);
  new TempoKeys(this);
  // Moves without a button end a drag whose release went elsewhere.
  setMouseTracking(true);
  const CSong& song = context.song;
  const int position = static_cast<int>(int64_t{context.engine.positionTick.load()} * view.pixelsPerQuarter /
                                        std::max(1, song.GetTicksPerQuarter()));
  // This strip is 4 wide while StepCursor compares one 3 wide, so the first step always finds a
  // difference and repaints.
  view.cursorStrip = QRect(view.offsetX + position + 8, 0, 4, height());
  pollTimer.setInterval(kCursorTimerMs);
  connect(&pollTimer, &QTimer::timeout, this, &TempoEditorBox::StepCursor);
  ViewPace::Instance().Add(&pollTimer, [this] { StepCursor(); });
}

TempoEditorBox::~TempoEditorBox() = default;

// The cursor is 3 columns centred on the play position: tick 960 with 480 ticks per quarter, zoom
// 10 and offset 0 gives columns 29 to 31, the ones paintEvent fills. The old strip is repainted
// with the new one, or the cursor would leave a trail.
void TempoEditorBox::StepCursor() {
  const int ppq = std::max(1, context.song.GetTicksPerQuarter());
  const int left = static_cast<int>(view.offsetX + int64_t{context.engine.positionTick.load()} *
                                                       view.pixelsPerQuarter / ppq + 9);
  const QRect strip(left, 0, 3, height());
  if (strip == view.cursorStrip) return;
  update(strip.united(view.cursorStrip));
  view.cursorStrip = strip;
}

void TempoEditorBox::paintEvent(QPaintEvent* event) {
  const CSong& song = context.song;
  const int ppq = song.GetTicksPerQuarter();
  const int zoom = view.pixelsPerQuarter;
  const int w = width();
  const int h = height();
  const int baseline = view.Baseline();
  QPainter painter(this);

  QPen dotted(kBeatLine, 0, Qt::DotLine);
  WalkTempoBeats(song, view, w, [&](int x, bool barStart, int bar) {
    if (x < 0) return;
    if (barStart) {
      // At zoom 1 only bars 1, 17, 33 and so on get a line, as single bars would crowd together;
      // beats wait for a zoom above 12.
      if (zoom >= 2 || bar % 16 == 1) {
        painter.setPen(Qt::black);
        painter.drawLine(x, 0, x, baseline - 1);
      }
    } else if (zoom > 12) {
      painter.setPen(dotted);
      painter.drawLine(x, 0, x, baseline - 1);
    }
  });

  painter.setPen(kValueLine);
  for (int k = 1; k <= 5; ++k) painter.drawLine(0, view.offsetY + 50 * k, w - 1, view.offsetY + 50 * k);
  painter.setPen(Qt::black);
  painter.drawLine(0, baseline, w - 1, baseline);
  // Short marks every 10 beats per minute, from 260 (k = 4) down to 10 (k = 29).
  for (int k = 4; k <= 29; ++k) painter.drawLine(0, view.offsetY + 10 * k, 2, view.offsetY + 10 * k);

  const QRect damaged = event->rect();
  for (const CObjectMetaEventTempo* tempo = song.GetLists()->tempoHead; tempo; tempo = NextTempo(tempo)) {
    const QRect bar(view.TickToX(tempo->tick, ppq), baseline - tempo->bpm, TempoView::kBarWidth, tempo->bpm);
    if (!bar.intersects(damaged)) continue;  // a cursor step repaints a strip, not every tempo
    painter.fillRect(bar, tempo->selected ? QColor(Qt::black) : kUnselectedBar);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
  }

  painter.setPen(kScaleNumber);
  painter.setFont(font());
  const int ascent = painter.fontMetrics().ascent();
  for (int k = 1; k <= 5; ++k) {
    painter.drawText(QPoint(2, view.offsetY + 50 * k - 12 + ascent), QString::asprintf("%i", 300 - 50 * k));
  }

  // Drawn last so that the cursor stays visible over the tempo bars.
  const int cursorX = view.TickToX(context.engine.positionTick.load(), ppq);
  painter.fillRect(QRect(cursorX - 1, 0, 3, h), kPlayCursor);
}

// With a tempo of 120 and offsetY 0 the bar's top is at 180: y 170 to 184 grabs the value, 185 to
// 300 the body. A press below the baseline hits nothing, yet still clears the selection.
TempoHit TempoEditorBox::HitTest(int x, int y, CObjectMetaEventTempo** hit) {
  CSong& song = context.song;
  if (hit) *hit = nullptr;
  TempoHit result = TempoHit::Nothing;
  const int ppq = song.GetTicksPerQuarter();
  const int tick = view.XToTick(x, ppq);
  const int span = view.BarTicks(ppq);
  CObjectMetaEventTempo* head = song.GetLists()->tempoHead;
  for (CObjectMetaEventTempo* tempo = head; tempo; tempo = NextTempo(tempo)) tempo->selected = 0;
  if (y <= view.Baseline()) {
    for (CObjectMetaEventTempo* tempo = head; tempo; tempo = NextTempo(tempo)) {
      if (tick < tempo->tick || tick >= tempo->tick + span) continue;
      const int top = view.Baseline() - tempo->bpm;
      if (y >= top + kValueBottomMargin) {
        result = TempoHit::Move;
      } else if (y >= top - kValueTopMargin) {
        result = TempoHit::Value;
      } else {
        // The press is too far above this bar, but a later, taller one may cover the same column,
        // so the search goes on.
        continue;
      }
      tempo->selected = 1;
      if (hit) *hit = tempo;
      break;
    }
  }
  update();
  return result;
}

CObjectMetaEventTempo* TempoEditorBox::FirstSelectedTempo() const {
  for (CObjectMetaEventTempo* tempo = context.song.GetLists()->tempoHead; tempo; tempo = NextTempo(tempo)) {
    if (tempo->selected) return tempo;
  }
  return nullptr;
}

QString TempoEditorBox::PositionText(int tick) const {
  char text[32] = {};
  context.song.FormatPosition(tick, text);
  return QString::fromLatin1(text);
}

// Moves the real pointer back as well: in a box 300 wide, x 350 becomes 299 and the cursor is put
// there. The inner max keeps the bounds of clamp in order when the box has no size.
QPoint TempoEditorBox::Confine(QPoint point) const {
  if (!confined) return point;
  const QPoint inside(std::clamp(point.x(), 0, std::max(0, width() - 1)),
                      std::clamp(point.y(), 0, std::max(0, height() - 1)));
  if (inside != point) QCursor::setPos(mapToGlobal(inside));
  return inside;
}

void TempoEditorBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    LeftButtonDown(event->position().toPoint());
  } else {
    // Accepted so that the press is not passed on to the parent; the right button acts on its
    // release.
    event->accept();
  }
}

// The default handler would pass the second press to mousePressEvent and so start another drag.
void TempoEditorBox::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void TempoEditorBox::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) {
    confined = false;
    if (drag.valueDrag || drag.moveDrag) EndDrag();
    return;
  }
  const QPoint point = Confine(event->position().toPoint());
  if (drag.valueDrag) {
    setCursor(Qt::PointingHandCursor);
    ValueDragStep(point);
    if (drag.tempo) TheValueTip().UpdateTip(QString::asprintf("%i", drag.tempo->bpm));
  } else if (drag.moveDrag) {
    setCursor(Qt::SizeHorCursor);
    MoveDragStep(point, event->modifiers());
    if (drag.tempo) TheValueTip().UpdateTip(PositionText(drag.tempo->tick));
  }
}

void TempoEditorBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    LeftButtonUp();
  } else if (event->button() == Qt::RightButton) {
    RightButtonUp(event->position().toPoint());
  } else {
    QWidget::mouseReleaseEvent(event);
  }
}

void TempoEditorBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    EditStepScope step(context.song, "Supprimer tempo");
    context.song.DeleteSelectedTempos();
    context.engine.FollowTempoChange();
    // drag.tempo may point at a tempo that was just deleted, so the drag state must not outlive
    // the deletion.
    drag = TempoDragState{};
    update();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TempoEditorBox::LeftButtonDown(QPoint point) {
  setFocus(Qt::MouseFocusReason);
  // Qt grabs the mouse for the pressed widget; the point is also kept inside the box.
  confined = true;
  CObjectMetaEventTempo* hit = nullptr;
  const TempoHit result = HitTest(point.x(), point.y(), &hit);
  drag.tempo = hit;
  view.lastX = point.x();
  view.lastY = point.y();
  if (result == TempoHit::Value || result == TempoHit::Move) {
    // The whole drag is one step; it ends with the release.
    CSong& song = context.song;
    song.history.EndOpenSteps(song);
    song.history.BeginStep(song, "Tempo");
  }
  // HitTest has set hit whenever the result is Value or Move, so both branches can read it.
  if (result == TempoHit::Value) {
    setCursor(Qt::PointingHandCursor);
    TheValueTip().ShowTip(this, point.x(), point.y(), QString::asprintf("%i", hit->bpm));
    drag.valueDrag = 1;
  } else if (result == TempoHit::Move) {
    setCursor(Qt::SizeHorCursor);
    TheValueTip().ShowTip(this, point.x(), point.y(), PositionText(hit->tick));
    drag.moveDrag = 1;
    drag.pressX = point.x();
    drag.pressTick = hit->tick;
  }
}

// Reached on every left release, with or without a drag, and on a buttonless move during one.
void TempoEditorBox::EndDrag() {
  setCursor(Qt::ArrowCursor);
  drag.valueDrag = 0;
  drag.moveDrag = 0;
  context.song.history.EndOpenSteps(context.song);
}

void TempoEditorBox::LeftButtonUp() {
  EndDrag();
  confined = false;
}

// Only the column counts above the baseline: over a tempo's width the click selects it, elsewhere
// it inserts a tempo of 120. With 480 ticks per quarter and zoom 10, a tempo at 960 covers ticks
// 960 to 1439. The loop runs on after a find because it also clears the selection.
void TempoEditorBox::RightButtonUp(QPoint point) {
  setFocus(Qt::MouseFocusReason);
  if (point.y() > view.Baseline()) return;
  CSong& song = context.song;
  const int ppq = song.GetTicksPerQuarter();
  const int tick = view.XToTick(point.x(), ppq);
  const int span = view.BarTicks(ppq);
  CObjectMetaEventTempo* found = nullptr;
  for (CObjectMetaEventTempo* tempo = song.GetLists()->tempoHead; tempo; tempo = NextTempo(tempo)) {
    tempo->selected = 0;
    if (!found && tick >= tempo->tick && tick < tempo->tick + span) found = tempo;
  }
  if (found) {
    found->selected = 1;
  } else {
    EditStepScope step(song, "Tempo");
    song.SetTempo(tick, 120);
    context.engine.FollowTempoChange();
  }
  update();
}

// Works in differences: each pixel up since the last step adds one beat per minute, so 120 with
// the pointer going from y 180 to 175 becomes 125. lastY must be updated at each step, or the same
// distance would count twice.
void TempoEditorBox::ValueDragStep(QPoint point) {
  CObjectMetaEventTempo* tempo = FirstSelectedTempo();
  if (!tempo) return;
  const int value = tempo->bpm + view.lastY - point.y();
  view.lastX = point.x();
  view.lastY = point.y();
  if (value == tempo->bpm) return;
  const int x = view.TickToX(tempo->tick, context.song.GetTicksPerQuarter());
  // Takes the top of the higher of the old and new bars, so that a lowered bar's former upper part
  // is erased too.
  const int top = view.Baseline() - std::max(value, static_cast<int>(tempo->bpm));
  update(QRect(QPoint(x, top), QPoint(x + TempoView::kBarWidth, view.Baseline())));
  const int before = tempo->bpm;
  tempo->SetBpm(value);
  // The tempo map is content of the song: a changed value must be saved.
  if (tempo->bpm == before) return;
  context.song.SetModified();
  context.engine.FollowTempoChange();
}

// Measured from the press, since small moves taken one by one would snap back to the same grid
// point each time. Pressed at tick 960 and dragged 13 pixels at zoom 10 with 480 ticks per
// quarter, the tempo aims at 960 + 624 = 1584 and lands on 1440 with a grid step of 480.
void TempoEditorBox::MoveDragStep(QPoint point, Qt::KeyboardModifiers modifiers) {
  CObjectMetaEventTempo* tempo = FirstSelectedTempo();
  if (!tempo) return;
  CSong& song = context.song;
  const int ppq = song.GetTicksPerQuarter();
  const int64_t moved = drag.pressTick + int64_t{point.x() - drag.pressX} * ppq / view.pixelsPerQuarter;
  // The tempo lands on the nearest point of the note grid, as the note tools snap; Shift (or
  // the grid switched off) frees it.
  const int step = (modifiers & Qt::ShiftModifier) ? 1 : song.NoteGridStep();
  // Limited before the cast to int; a drag to the left of the song's start gives tick 0.
  const int tick = static_cast<int>(std::clamp<int64_t>(NearestGridPoint(moved, step), 0, INT32_MAX));
  view.lastX = point.x();
  view.lastY = point.y();
  if (tick == tempo->tick) return;
  const int left = view.TickToX(std::min<int>(tick, tempo->tick), ppq);
  const int right = view.TickToX(std::max<int>(tick, tempo->tick), ppq) + TempoView::kBarWidth;
  // Needs the old tick as well as the new one, so it comes before the assignment below.
  update(QRect(QPoint(left, view.Baseline() - tempo->bpm), QPoint(right, view.Baseline())));
  // Stored before the reinsertion, which places the tempo by this tick.
  tempo->tick = tick;
  // The time conversions walk the tempo list in order: a tempo moved past a neighbour takes
  // its place in tick order.
  SongLists& lists = *song.GetLists();
  ListUnlink(lists.tempoHead, lists.tempoTail, tempo);
  ListInsertByTick(lists.tempoHead, lists.tempoTail, tempo);
  song.SetModified();
  context.engine.FollowTempoChange();
}
