#include "shell/frame_keys.h"

#include <QApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/main_frame.h"
#include "shell/mdi_client.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"

namespace {
bool ProjectOpen() { return TheCommandBlock().Song().GetProjectOpen() != 0; }

template <typename Action>
void AddShortcut(QWidget* owner, const QKeySequence& keys, Qt::ShortcutContext context, Action action) {
  auto* shortcut = new QShortcut(keys, owner);
  shortcut->setContext(context);
  // Held keys repeat; a repeated Space would start and stop in turn.
  shortcut->setAutoRepeat(false);
  QObject::connect(shortcut, &QShortcut::activated, owner, action);
}
}  // namespace

void PlayOrStop() {
  if (!ProjectOpen()) return;
  CMidiEngine& engine = TheCommandBlock().Engine();
  if (engine.playing.load()) {
    engine.Stop();
  } else {
    engine.Play(0);
  }
}

void GoToStart() {
  if (!ProjectOpen()) return;
  CCommandBlock& block = TheCommandBlock();
  block.Engine().Stop();
  block.Engine().SetPosition(0);
  block.Song().SetScrollX(0);
  RefreshArrangementWindow();
}

void StartRecording() {
  if (!ProjectOpen()) return;
  CMidiEngine& engine = TheCommandBlock().Engine();
  if (!engine.playing.load()) engine.Play(1);
}

void InstallFrameKeys(MainFrame& frame, QMdiArea* client, QMenuBar* bar) {
  // Text fields accept these keys before any shortcut (Qt's shortcut override), so typing a
  // blank or an R in a field never starts the transport.
  // An open menu keeps its keys too.
  const auto unlessMenuOpen = [](void (*transport)()) {
    return [transport] {
      if (!QApplication::activePopupWidget()) transport();
    };
  };
  AddShortcut(&frame, QKeySequence(Qt::Key_Space), Qt::ApplicationShortcut, unlessMenuOpen(PlayOrStop));
  AddShortcut(&frame, QKeySequence(Qt::Key_Home), Qt::ApplicationShortcut, unlessMenuOpen(GoToStart));
  AddShortcut(&frame, QKeySequence(Qt::Key_R), Qt::ApplicationShortcut, unlessMenuOpen(StartRecording));

  const auto next = [client] { client->activateNextSubWindow(); };
  const auto previous = [client] { client->activatePreviousSubWindow(); };
  AddShortcut(&frame, QKeySequence(Qt::CTRL | Qt::Key_F6), Qt::WindowShortcut, next);
  AddShortcut(&frame, QKeySequence(Qt::CTRL | Qt::Key_Tab), Qt::WindowShortcut, next);
  AddShortcut(&frame, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), Qt::WindowShortcut, previous);
  AddShortcut(&frame, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), Qt::WindowShortcut, previous);
  AddShortcut(&frame, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), Qt::WindowShortcut, previous);
  // A child's system menu closes it by the platform's Close keys; where those lack Ctrl+F4 the
  // frame adds it (a second owner of the same keys would make both ambiguous and dead).
  const QKeySequence closeChild(Qt::CTRL | Qt::Key_F4);
  if (!QKeySequence::keyBindings(QKeySequence::Close).contains(closeChild)) {
    AddShortcut(&frame, closeChild, Qt::WindowShortcut, [client] {
      if (QMdiSubWindow* child = client->activeSubWindow()) CloseMdiChild(child);
    });
  }

  AddShortcut(&frame, QKeySequence(Qt::Key_F10), Qt::WindowShortcut, [bar] {
    for (QAction* action : bar->actions()) {
      if (action->isEnabled() && action->isVisible()) {
        bar->setActiveAction(action);
        return;
      }
    }
  });
}
