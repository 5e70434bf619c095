/*
 * Draws the notes of the view's sequence as vertical stalks and lets a left-button drag change
 * their velocity. The horizontal place of a stalk comes from the grid's TickToX, the vertical one
 * from VelocityToY, with YToVelocity as the way back for the mouse. A press picks the note through
 * NoteAt and opens a history step; the press and each move go through SetVelocity; the release
 * closes the step. The lane repaints after its own changes and after wider repaints of the grid.
 */
#include "views/editors/velocity_lane.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "model/events.h"
#include "model/sequence.h"
#include "model/edit_history.h"
#include "model/song.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_view.h"
#include "views/editors/note_shade.h"
#include "views/editors/value_tip.h"

namespace {
constexpr int kHeadSize = 4;  // the square on top of each stalk

const CObjectEventNote* AsNote(const CObjectEvent* e) {
  return e->GetStatus() == kStatusNote ? static_cast<const CObjectEventNote*>(e) : nullptr;
}
}  // namespace

VelocityLane::VelocityLane(MatrixView& viewState, CSong& songModel, MatrixBox* gridBox, QWidget* parent)
    : QWidget(parent), view(viewState), song(songModel), grid(gridBox) {
  setObjectName(QStringLiteral("VelocityLane"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  grid->installEventFilter(this);
}

// Two pixels stay free above the highest stalk for the upper half of its square. At height 100 the
// span is 97, so 127 gives y 2 and 64 gives 99 - 48 = 51.
int VelocityLane::VelocityToY(int velocity) const {
  const int span = std::max(1, height() - 1 - kHeadSize / 2);
  return height() - 1 - std::clamp(velocity, 1, 127) * span / 127;
}

int VelocityLane::YToVelocity(int y) const {
  const int span = std::max(1, height() - 1 - kHeadSize / 2);
  // Half the span is added so the division rounds to the nearest velocity: at height 100, y 50
  // gives (49 * 127 + 48) / 97 = 64.
  const int velocity = ((height() - 1 - y) * 127 + span / 2) / span;
  // A drag may leave the lane, hence the clamp.
  return std::clamp(velocity, 1, 127);
}

CObjectEventNote* VelocityLane::NoteAt(int x) const {
  if (view.sequence == nullptr) return nullptr;
  const CObjectEventNote* best = nullptr;
  // Starting one past kReach lets a distance of 3 win and shuts out 4.
  int bestDistance = kReach + 1;
  for (const CObjectEvent* e = view.sequence->firstEvent; e; e = e->next) {
    const CObjectEventNote* note = AsNote(e);
    if (!note) continue;
    const int distance = std::abs(grid->TickToX(note->tick) - x);
    if (distance < bestDistance || (distance == bestDistance && note->selected && best && !best->selected)) {
      best = note;
      bestDistance = distance;
    }
  }
  return const_cast<CObjectEventNote*>(best);
}

void VelocityLane::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::white);
  if (view.sequence == nullptr) return;
  const int bottom = height() - 1;
  // Selected stalks last, so they stay visible where notes start together.
  for (const int selectedPass : {0, 1}) {
    for (const CObjectEvent* e = view.sequence->firstEvent; e; e = e->next) {
      const CObjectEventNote* note = AsNote(e);
      if (!note || (note->selected != 0) != (selectedPass == 1)) continue;
      const int x = grid->TickToX(note->tick);
      if (x < -kHeadSize || x > width() + kHeadSize) continue;
      const int top = VelocityToY(note->velocity);
      const QColor colour = NoteShade(note->velocity, note->selected != 0);
      painter.fillRect(QRect(x, top, 1, bottom - top + 1), colour);
      painter.fillRect(QRect(x - kHeadSize / 2, top - kHeadSize / 2, kHeadSize, kHeadSize), colour);
    }
  }
}

void VelocityLane::SetVelocity(int y) {
  if (!dragged) return;
  const int velocity = YToVelocity(y);
  const int changed = draggingSelection ? song.SetVelocityOfSelected(view.sequence, velocity)
                                        : song.SetNoteVelocity(dragged, velocity, view.sequence);
  if (changed) {
    update();
    grid->update();
  }
  // The tip is refreshed even when nothing changed, which restarts its lifetime.
  TheValueTip().UpdateTip(QString::number(velocity));
}

void VelocityLane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  dragged = NoteAt(point.x());
  // Settled at the press, so it holds for the whole drag.
  draggingSelection = dragged && dragged->selected;
  if (dragged) {
    // The whole drag, press to release, is one step of the history.
    song.history.BeginStep(song, "Vélocité");
    song.history.TouchSequence(view.sequence);
    TheValueTip().ShowTip(this, point.x(), point.y(), QString::number(YToVelocity(point.y())));
  }
  // A press alone already sets the velocity; without a note this does nothing.
  SetVelocity(point.y());
}

void VelocityLane::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) SetVelocity(event->position().toPoint().y());
}

void VelocityLane::mouseReleaseEvent(QMouseEvent* event) {
  // With no note taken no step was opened, so there is none to close.
  if (event->button() != Qt::LeftButton || !dragged) return;
  dragged = nullptr;
  song.history.EndStep(song);
}

bool VelocityLane::eventFilter(QObject* watched, QEvent* event) {
  // The grid's play cursor repaints a narrow strip 33 times a second: only wider repaints
  // (scroll, zoom, edits) concern the stalks.
  if (watched == grid && event->type() == QEvent::Paint &&
      static_cast<QPaintEvent*>(event)->rect().width() > 8) {
    update();
  }
  return false;
}
