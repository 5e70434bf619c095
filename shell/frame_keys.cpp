#include "shell/frame_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/main_frame.h"
#include "shell/app_objects.h"
#include "ui/mdi_client.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"

namespace {
bool ProjectOpen() { return TheCommandBlock().Song().GetProjectOpen() != 0; }

// Whether a transport key does something now: each needs an open project, R a stopped
// transport, and none acts while a menu or a drop-down list is open.
bool TransportKeyActs(int key) {
  if (QApplication::activePopupWidget() || !ProjectOpen()) return false;
  if (key == Qt::Key_R) return !TheCommandBlock().Engine().playing.load();
  return true;
}

// X reports a held key as a release and a press of the same time, over and over; Qt marks them as
// repeats only when it finds both already queued, so on a busy machine some arrive as new strokes
// and a held (or slowly typed) Space would start and stop in turn. A transport key pressed at the
// time of its last release is such a repeat. Key events without a time (0) are always strokes.
struct TransportKeyTimes {
  int releasedKey = 0;
  unsigned long releasedAt = 0;
  bool repeat = false;  // the transport key being pressed now
};
TransportKeyTimes keyTimes;

bool IsTransportKey(int code) { return code == Qt::Key_Space || code == Qt::Key_Home || code == Qt::Key_R; }

// Qt asks the widget with the focus first whether it wants a key before any shortcut takes it
// (the shortcut override); a transport key that would do nothing is claimed for that widget, so
// Home still goes to the first entry of an open list and a blank still picks one.
class TransportKeyGate final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (IsTransportKey(key->key())) {
        keyTimes.releasedKey = key->key();
        keyTimes.releasedAt = key->timestamp();
      }
    }
    if (event->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(event);
      const int code = key->key();
      const bool transport = IsTransportKey(code);
      if (transport) {
        keyTimes.repeat = key->isAutoRepeat() ||
                          (key->timestamp() != 0 && code == keyTimes.releasedKey && key->timestamp() == keyTimes.releasedAt);
      }
      if (transport && key->modifiers() == Qt::NoModifier && !TransportKeyActs(code)) {
        event->accept();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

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
    engine.Play(RecordMode::kPlayOnly);
  }
}

void GoToStart() {
  if (!ProjectOpen()) return;
  CCommandBlock& block = TheCommandBlock();
  block.Engine().Stop();
  block.Engine().SetPosition(0);
  block.Song().SetScrollX(0);
  RefreshArrangementWindow(TheShellHandles());
}

void StartRecording() {
  if (!ProjectOpen()) return;
  CMidiEngine& engine = TheCommandBlock().Engine();
  if (!engine.playing.load()) engine.Play(RecordMode::kRecord);
}

void InstallFrameKeys(MainFrame& frame, QMdiArea* client, QMenuBar* bar) {
  // Text fields accept these keys before any shortcut (Qt's shortcut override), so typing a
  // blank or an R in a field never starts the transport.
  // An open menu keeps its keys too, and a held key acts once.
  const auto unlessMenuOpen = [](void (*transport)()) {
    return [transport] {
      if (!QApplication::activePopupWidget() && !keyTimes.repeat) transport();
    };
  };
  QCoreApplication::instance()->installEventFilter(new TransportKeyGate(&frame));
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
