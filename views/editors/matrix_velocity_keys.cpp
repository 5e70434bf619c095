/*
 * Changes the velocity of the selected notes from plus and minus key presses, which it filters
 * before the box sees them. A key is first claimed as a ShortcutOverride and takes effect in the
 * KeyPress that follows.
 */
#include "views/editors/matrix_velocity_keys.h"

#include <QKeyEvent>

#include "model/transform.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_view.h"

namespace {

// +1 / -1 (Ctrl: ten) for the keys that mean plus and minus on any layout, 0 for the others.
int StepOf(const QKeyEvent* key) {
  // Shift is ignored because many layouts need it to type a plus. Ctrl+Shift+Plus therefore gives
  // 10, while any combination with Alt gives 0 and passes through.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier) return 0;
  const int size = modifiers == Qt::ControlModifier ? 10 : 1;
  switch (key->key()) {
    case Qt::Key_Plus: return size;
    case Qt::Key_Minus: return -size;
    default: return 0;
  }
}

}  // namespace

MatrixVelocityKeys::MatrixVelocityKeys(MatrixBox* matrixBox) : QObject(matrixBox), box(matrixBox) {
  box->installEventFilter(this);
}

bool MatrixVelocityKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != box) return false;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const int step = StepOf(key);
  if (step == 0 || box->View().sequence == nullptr) return false;
  // Claimed before any shortcut of the frame could take it.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  TransformOptions options;
  options.kind = TransformKind::kVelocityAdd;
  options.first = step;
  if (TransformSelectedNotes(box->Song(), box->View().sequence, options)) box->update();
  // The key is consumed even when the transform reports no change, so the box doesn't handle it as
  // well.
  return true;
}
