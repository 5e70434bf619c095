#include "shell/edit_menu.h"

#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/commands.h"
#include "shell/frame_menu.h"
#include "shell/platform_services.h"
#include "shell/shell_handles.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"
#include "views/editors/matrix_editor.h"

namespace {

int EngineBusy() {
  const CMidiEngine& engine = TheEngine();
  return engine.playing.load() != 0 || engine.recording.load() != 0 || engine.takePending.load() != 0;
}

// Repaints a window and everything in it.
void RepaintAll(QWidget* window) {
  if (window == nullptr) return;
  SendRefresh(window);
  window->update();
  for (QWidget* child : window->findChildren<QWidget*>()) child->update();
}

void ReplayStep(int (EditHistory::*replay)(CSong&)) {
  CSong& song = TheSong();
  // A drag in progress holds pointers into what undo would exchange: refused until the release.
  if (EngineBusy() || (song.history.Recording() && QGuiApplication::mouseButtons() != Qt::NoButton)) {
    Platform().Beep();
    return;
  }
  // A drag whose release went unseen ends here.
  song.history.EndOpenSteps(song);
  (song.history.*replay)(song);
  RefreshSongViews();
}

}  // namespace

void UndoLastEdit() { ReplayStep(&EditHistory::Undo); }
void RedoLastEdit() { ReplayStep(&EditHistory::Redo); }

void RefreshSongViews() {
  CSong& song = TheSong();
  CMidiEngine& engine = TheEngine();
  // The command block shows the engine's tempo and signature at the position.
  if (!engine.playing.load()) {
    const int32_t tick = static_cast<int32_t>(engine.positionTick.load());
    engine.tempo = song.GetTempoAt(tick);
    uint8_t signature[4] = {4, 2, 24, 8};
    song.GetTimeSignatureAt(tick, signature);
    for (int i = 0; i < 4; ++i) engine.signature[i] = signature[i];
  }
  // The click switch is a word of the song the block keeps lit on its own.
  TheCommandBlock().clickLit = song.GetMetronomeOn();
  ShellHandles& handles = TheShellHandles();
  RepaintAll(handles.arrangementWindow);
  RepaintAll(handles.commandBlock);
  RepaintAll(handles.tempoEditor);
  RepaintAll(handles.mixer);
  if (handles.mdiClient) {
    for (QMdiSubWindow* child : handles.mdiClient->subWindowList()) {
      if (qobject_cast<MatrixEditor*>(child->widget())) RepaintAll(child->widget());
    }
  }
}

void SelectAllInActiveWindow(QMdiArea* client) {
  CSong& song = TheSong();
  song.NoteChange();  // the selection is kept in the file
  QMdiSubWindow* active = client ? client->activeSubWindow() : nullptr;
  if (auto* editor = active ? qobject_cast<MatrixEditor*>(active->widget()) : nullptr) {
    if (CSequence* sequence = editor->View().sequence) {
      for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
        if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = 1;
      }
      RepaintAll(editor);
    }
    return;
  }
  for (CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) s->selected = 1;
  RepaintAll(TheShellHandles().arrangementWindow);
}

void UpdateEditItems(const FrameMenu& menu, bool projectOpen) {
  const EditHistory& history = TheSong().history;
  QAction* undo = menu.Command(kCommandUndo);
  QAction* redo = menu.Command(kCommandRedo);
  if (undo == nullptr || redo == nullptr) return;
  undo->setEnabled(projectOpen && history.CanUndo());
  redo->setEnabled(projectOpen && history.CanRedo());
  const QString undoName = QString::fromStdString(history.UndoName());
  const QString redoName = QString::fromStdString(history.RedoName());
  undo->setStatusTip(undoName.isEmpty() ? QString() : QStringLiteral("Annuler : %1").arg(undoName));
  redo->setStatusTip(redoName.isEmpty() ? QString() : QStringLiteral("Répéter : %1").arg(redoName));
  undo->setToolTip(undo->statusTip());
  redo->setToolTip(redo->statusTip());
}
