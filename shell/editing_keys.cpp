#include "shell/editing_keys.h"

#include <QApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>

#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "views/editors/matrix_editor.h"

namespace {

template <typename Action>
void AddKey(QWidget* owner, const QKeySequence& keys, Action action) {
  auto* shortcut = new QShortcut(keys, owner);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, owner, [action] {
    if (!QApplication::activePopupWidget() && TheSong().GetProjectOpen()) action();
  });
}

MatrixEditor* ActiveEditor(QMdiArea* client) {
  QMdiSubWindow* active = client->activeSubWindow();
  return active ? qobject_cast<MatrixEditor*>(active->widget()) : nullptr;
}

}  // namespace

void InstallEditingKeys(MainFrame& frame, QMdiArea* client) {
  AddKey(&frame, QKeySequence(Qt::Key_Q), [client] {
    if (ActiveEditor(client)) SendFrameCommand(kCommandQuantise);
  });
}
