// The editing tools of the arrangement's editor box: what each mouse button and key does with
// the pointer, scissors, glue, eraser and rename tools, and the cursors they show.
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "engine/midi_engine.h"
#include "model/note_grid.h"
#include "model/song.h"
#include "ui/commands.h"
#include "ui/shell_handles.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_geometry.h"
#include "views/arrangement/arrangement_window.h"
#include "views/editors/value_tip.h"

namespace {

QCursor OpenHandCursor(const ShellHandles& handles) { return handles.cursors[kCursorOpenHand]; }

// Where the scissors cut at x: the nearest point of the note grid, as the note tools snap;
// Shift (or the grid switched off) frees them.
int ScissorsTick(const CSong& song, int x, Qt::KeyboardModifiers modifiers) {
  const int tick = ArrangementGeometry(song).XToTick(x);
  const int step = (modifiers & Qt::ShiftModifier) ? 1 : song.NoteGridStep();
  return static_cast<int>(std::clamp<int64_t>(NearestGridPoint(tick, step), INT32_MIN, INT32_MAX));
}

// The position the scissors would cut at, for their tip. Left of tick 0 the text would not be a
// position of the song, so the tip shows the start instead.
QString PositionTextAt(const CSong& song, int x, Qt::KeyboardModifiers modifiers) {
  char text[32] = {};
  song.FormatPosition(std::max(0, ScissorsTick(song, x, modifiers)), text);
  return QString::fromLatin1(text);
}

}  // namespace

void ArrEditorBox::ApplyToolCursor() {
  switch (view.currentTool) {
    case kToolScissors: setCursor(context.handles.cursors[kCursorScissors]); break;
    case kToolGlue: setCursor(context.handles.cursors[kCursorGlue]); break;
    case kToolEraser: setCursor(context.handles.cursors[kCursorEraser]); break;
    case kToolRename: setCursor(Qt::IBeamCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
  }
}

QPoint ArrEditorBox::Confine(QPoint point) {
  if (!confined) return point;
  const QPoint inside(std::clamp(point.x(), 0, std::max(0, width() - 1)),
                      std::clamp(point.y(), 0, std::max(0, height() - 1)));
  // Keep the pointer itself inside the box too, as long as the press lasts.
  if (inside != point) QCursor::setPos(mapToGlobal(inside));
  return inside;
}

void ArrEditorBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    LeftButtonDown(event->position().toPoint(), event->modifiers());
  } else {
    QWidget::mousePressEvent(event);
  }
}

// The second press of a double-click is not a press of any tool. On a sequence, with the
// pointer, it opens that sequence in the matrix editor, as the menu does for the selection.
void ArrEditorBox::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || view.currentTool != kToolPointer) return;
  const QPoint point = event->position().toPoint();
  CSong& song = context.song;
  CSequence* hit = ArrangementGeometry(song).HitTestSequence(point.x(), point.y(), nullptr);
  if (!hit) return;
  // The editor opens the first selected sequence: make this one the selection.
  song.DeselectAll();
  TheArrangementDragState().pointer.SelectSequenceAt(song, point.x(), point.y(), SelectionMode::Replace, nullptr);
  update();
  // Whatever the first press started ends here: the editor takes the focus.
  TheArrangementDragState() = ArrangementDragState();
  confined = false;
  SendFrameCommand(kCommandOpenMatrix);
}

void ArrEditorBox::mouseMoveEvent(QMouseEvent* event) {
  // A release this box never saw (the grab was taken away) also ends the confinement.
  if (!(event->buttons() & Qt::LeftButton)) confined = false;
  PointerMove(Confine(event->position().toPoint()), event->buttons(), event->modifiers());
}

void ArrEditorBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    LeftButtonUp(Confine(event->position().toPoint()), event->modifiers());
  } else if (event->button() == Qt::RightButton) {
    RightButtonUp(event->position().toPoint());
  } else {
    QWidget::mouseReleaseEvent(event);
  }
}

void ArrEditorBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    CSong& song = context.song;
    song.history.DeleteSelectedSequences(song);
    update();
    return;
  }
  if (event->key() == Qt::Key_Escape) {  // the panic key, as in the command block
    context.engine.Panic();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ArrEditorBox::LeftButtonDown(QPoint point, Qt::KeyboardModifiers modifiers) {
  CSong& song = context.song;
  ArrangementDragState& drag = TheArrangementDragState();
  setFocus(Qt::MouseFocusReason);
  // The pointer stays in the box and every move comes here until the release (Qt grabs the
  // mouse for the pressed widget).
  confined = true;
  const SelectionMode mode = (modifiers & Qt::ShiftModifier) ? SelectionMode::Add : SelectionMode::Replace;
  switch (view.currentTool) {
    case kToolPointer: {
      int hit = kHitNothing;
      drag.pointer.SelectSequenceAt(song, point.x(), point.y(), mode, &hit);
      if (hit == kHitRightEnd || hit == kHitBody) {
        // The whole drag, copies included, is one step; it ends with the release.
        song.history.EndOpenSteps(song);
        song.history.BeginStep(song, hit == kHitBody ? "Déplacer" : "Redimensionner");
        song.history.TouchSelectedSequences(song);
      }
      if (hit == kHitRightEnd) {
        setCursor(Qt::PointingHandCursor);
        drag.resizing = 1;
      } else if (hit == kHitBody) {
        setCursor(OpenHandCursor(context.handles));
        drag.moving = 1;
      } else {
        // The margin left of tick 0 belongs to the start of the song, not to a negative tick.
        context.engine.SetPosition(std::max(0, ArrangementGeometry(song).XToTick(point.x())));
      }
      break;
    }
    case kToolGlue:
    case kToolEraser:
      drag.pointer.SelectSequenceAt(song, point.x(), point.y(), mode, nullptr);
      break;
    case kToolScissors:
      drag.pointer.SelectSequenceAt(song, point.x(), point.y(), mode, nullptr);
      TheValueTip().ShowTip(this, point.x(), point.y(), PositionTextAt(context.song, point.x(), modifiers));
      break;
    case kToolRename:
      drag.pointer.SelectSequenceAt(song, point.x(), point.y(), SelectionMode::Replace, nullptr);
      break;
    default: break;
  }
  update();
}

void ArrEditorBox::PointerMove(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  CSong& song = context.song;
  ArrangementDragState& drag = TheArrangementDragState();
  const bool leftHeld = (buttons & Qt::LeftButton) != 0;
  if (view.currentTool == kToolPointer) {
    if (leftHeld && (modifiers & Qt::ControlModifier) && drag.moving == 1 && drag.duplicated == 0) {
      // The first move of a Ctrl-drag makes the copies; the following moves drag them.
      setCursor(OpenHandCursor(context.handles));
      drag.duplicated = 1;
      if (song.DuplicateSelected() == 1) update();
    } else if (leftHeld && drag.moving == 1) {
      setCursor(OpenHandCursor(context.handles));
      if (drag.pointer.MoveSelected(song, point.x(), point.y()) == 1) update();
    } else if (leftHeld && drag.resizing == 1) {
      setCursor(Qt::PointingHandCursor);
      if (SequenceDrag::ResizeSelected(song, point.x()) == 1) update();
    } else if (drag.moving == 1 || drag.resizing == 1) {
      // The button came up where this box did not see it.
      drag.moving = 0;
      drag.resizing = 0;
      song.history.EndOpenSteps(song);
      ApplyToolCursor();
    }
  } else if (view.currentTool == kToolScissors && leftHeld) {
    TheValueTip().UpdateTip(PositionTextAt(context.song, point.x(), modifiers));
  }
}

void ArrEditorBox::LeftButtonUp(QPoint point, Qt::KeyboardModifiers modifiers) {
  CSong& song = context.song;
  ArrangementDragState& drag = TheArrangementDragState();
  switch (view.currentTool) {
    case kToolPointer:
      drag.moving = 0;
      drag.resizing = 0;
      drag.duplicated = 0;
      song.history.EndOpenSteps(song);
      ApplyToolCursor();
      break;
    case kToolGlue: {
      EditStepScope step(song, "Coller");
      step.History().TouchSelectedTracks(song);
      song.MergeSelected();
      update();
      break;
    }
    case kToolEraser:
      song.history.DeleteSelectedSequences(song);
      update();
      break;
    case kToolScissors: {
      EditStepScope step(song, "Couper");
      step.History().TouchSelectedSequences(song);
      const int tick = ScissorsTick(song, point.x(), modifiers);
      for (CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) song.SplitSequence(s, tick);
      update();
      break;
    }
    default: break;
  }
  // The tip is left to expire by itself.
  confined = false;
}

void ArrEditorBox::RightButtonUp(QPoint point) {
  setFocus(Qt::MouseFocusReason);
  if (view.currentTool != kToolPointer) return;
  CSong& song = context.song;
  EditStepScope step(song, "Créer séquence");
  if (SequenceDrag::CreateSequenceAt(song, point.x(), point.y()) == 1) update();
}
