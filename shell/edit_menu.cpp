/*
 * Carries out the Edit menu's commands on the one open song and sets the state of its items. Cut,
 * copy, paste, delete, quantise and transform work on the active matrix editor when it holds a
 * sequence, otherwise on the arrangement. Commands that change the song finish with
 * RefreshSongViews, which brings the idle engine's tempo and signature up to date before it
 * repaints. Undo and redo share ReplayStep and its guards. The items that depend on the selection
 * are greyed only while the menu is open, so each command repeats its own checks.
 */
#include "shell/edit_menu.h"

#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <QMainWindow>
#include <QMenu>

#include "dialogs/quantise_dialog.h"
#include "dialogs/transform_dialog.h"
#include "engine/midi_engine.h"
#include "model/clipboard_content.h"
#include "model/sequence_split.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/frame_menu.h"
#include "ui/platform_services.h"
#include "ui/shell_handles.h"
#include "shell/system_clipboard.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"
#include "views/editors/matrix_editor.h"

namespace {

// A pending take counts as busy even when playing and recording have both ended.
int EngineBusy() {
  const CMidiEngine& engine = TheEngine();
  return engine.playing.load() != 0 || engine.recording.load() != 0 || engine.takePending.load() != 0;
}

// Repaints a window and everything in it.
void RepaintAll(QWidget* window) {
  // RefreshSongViews passes its handles unchecked, so a window that does not exist ends here.
  if (window == nullptr) return;
  SendRefresh(window);
  window->update();
  for (QWidget* child : window->findChildren<QWidget*>()) child->update();
}

// The member pointer picks Undo or Redo, so both pass the same refusal and the same closing of
// open steps.
void ReplayStep(bool (EditHistory::*replay)(CSong&)) {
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
    // Only done while stopped; during playback the engine's own values are left alone.
    const int32_t tick = static_cast<int32_t>(engine.positionTick.load());
    engine.tempo = song.GetTempoAt(tick);
    // Starts as 4/4 in the MIDI file layout, where the second byte is a power of two: 2 stands for
    // a denominator of 4.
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

// Adds to the selection and deselects nothing. In a matrix editor only note events are marked,
// since the cast to CObjectEventNote holds only for that status.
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
    // Also taken when the editor has no sequence, so the arrangement's selection does not change
    // behind an active editor.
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
  // The tips are rewritten on each call, so the name of an earlier step does not linger once the
  // history has none.
  undo->setToolTip(undo->statusTip());
  redo->setToolTip(redo->statusTip());
}

namespace {

// A non-null answer guarantees a sequence, which lets callers use View().sequence untested. Null
// sends them to the arrangement.
MatrixEditor* ActiveMatrixEditor(QMdiArea* client) {
  QMdiSubWindow* active = client ? client->activeSubWindow() : nullptr;
  auto* editor = active ? qobject_cast<MatrixEditor*>(active->widget()) : nullptr;
  return editor != nullptr && editor->View().sequence != nullptr ? editor : nullptr;
}

bool HasSelectedNotes(const CSequence* sequence) {
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() == kStatusNote && static_cast<const CObjectEventNote*>(e)->selected) return true;
  }
  return false;
}

// With a matrix editor active only its notes count, even if sequences are selected in the
// arrangement.
bool HasSelection(QMdiArea* client) {
  if (MatrixEditor* editor = ActiveMatrixEditor(client)) return HasSelectedNotes(editor->View().sequence);
  return TheSong().FirstSelectedSequence() != nullptr;
}

// Narrows the engine's 64-bit position by clamping: -5 gives 0 and 3000000000 gives 2147483647,
// where a bare cast could wrap.
int PositionTick() {
  const int64_t tick = TheEngine().positionTick.load();
  return tick < 0 ? 0 : tick > INT32_MAX ? INT32_MAX : static_cast<int>(tick);
}

bool ProjectOpen() { return TheSong().GetProjectOpen() != 0; }

// Copies the selection; `cut` deletes it in the same step.
void TakeSelection(QMdiArea* client, bool cut) {
  if (!ProjectOpen()) return;
  CSong& song = TheSong();
  ClipboardContent clip;
  int taken = 0;
  if (MatrixEditor* editor = ActiveMatrixEditor(client)) {
    CSequence* sequence = editor->View().sequence;
    // The controller lanes shown under the notes bring their events along.
    taken = cut ? CutSelectedNotes(song, sequence, clip, song.controllerLanes)
                : CopySelectedNotes(song, sequence, clip, song.controllerLanes);
  } else {
    taken = cut ? CutSelectedSequences(song, clip) : CopySelectedSequences(song, clip);
  }
  // Leaving before the clipboard is written keeps its earlier content when nothing was selected.
  if (!taken) {
    Platform().Beep();
    return;
  }
  PutOnSystemClipboard(clip);
  if (cut) RefreshSongViews();
}

}  // namespace

void CutSelection(QMdiArea* client) { TakeSelection(client, true); }
void CopySelection(QMdiArea* client) { TakeSelection(client, false); }

void PasteClipboard(QMdiArea* client) {
  CSong& song = TheSong();
  if (!ProjectOpen()) return;
  ClipboardContent clip;
  switch (TakeFromSystemClipboard(clip, song.GetTicksPerQuarter())) {
    case ClipboardReading::kNothing:
      Platform().Beep();
      return;
    case ClipboardReading::kRefused:
      ShowProgramMessage(TheShellHandles().frame.data(),
                         QStringLiteral("  Le presse-papiers contient des données MIDI illisibles : rien n'est collé .  "),
                         MessageButtons::Ok, MessageIcon::Warning);
      return;
    case ClipboardReading::kTaken: break;
  }
  // The active window picks the target, not the kind of content in the clip. Both paths paste at
  // the playback position, and a result of 0 beeps.
  int pasted = 0;
  if (MatrixEditor* editor = ActiveMatrixEditor(client)) {
    pasted = PasteEvents(song, editor->View().sequence, clip, PositionTick());
  } else {
    pasted = PasteSequences(song, clip, PositionTick(), song.GetSelectedTrack());
  }
  if (!pasted) Platform().Beep();
  RefreshSongViews();
}

void DeleteSelection(QMdiArea* client) {
  if (!ProjectOpen()) return;
  CSong& song = TheSong();
  int deleted = 0;
  if (MatrixEditor* editor = ActiveMatrixEditor(client)) {
    deleted = DeleteSelectedNotesStep(song, editor->View().sequence);
  } else {
    deleted = song.history.DeleteSelectedSequences(song);
  }
  if (!deleted) Platform().Beep();
  RefreshSongViews();
}

void QuantiseSelection(QMdiArea* client) {
  if (!ProjectOpen()) return;
  if (!HasSelection(client)) {
    Platform().Beep();
    return;
  }
  CSong& song = TheSong();
  MatrixEditor* editor = ActiveMatrixEditor(client);
  const NoteGrid grid{song.GetNoteGrid(), GridFeel::kStraight};
  // The refresh is handed over for the dialog to call, and runs once more after it returns,
  // however it was closed.
  RunQuantiseDialog(TheShellHandles().frame.data(), song, editor ? editor->View().sequence : nullptr, grid,
                    RefreshSongViews);
  RefreshSongViews();
}

void TransformSelection(QMdiArea* client) {
  if (!ProjectOpen()) return;
  if (!HasSelection(client)) {
    Platform().Beep();
    return;
  }
  MatrixEditor* editor = ActiveMatrixEditor(client);
  RunTransformDialog(TheShellHandles().frame.data(), TheSong(), editor ? editor->View().sequence : nullptr,
                     RefreshSongViews);
  RefreshSongViews();
}

// Works on the arrangement's selected sequences even when a matrix editor is active.
void SplitAtPointer() {
  if (!ProjectOpen()) return;
  if (!SplitSelectedAtTick(TheSong(), PositionTick())) {
    Platform().Beep();
    return;
  }
  RefreshSongViews();
}

// Whether a selected sequence spans the pointer, so the split would cut it.
bool PointerInsideSelection() {
  const int tick = PositionTick();
  for (const CSequence* s = TheSong().GetLists()->sequenceHead; s != nullptr; s = s->next) {
    // Both bounds are strict because a cut at an edge would leave an empty half: a sequence from 0
    // to 480 can be split at 240, but not at 0 or 480.
    if (s->selected && s->startTick < tick && tick < s->endTick) return true;
  }
  return false;
}

void UpdateSelectionItems(const FrameMenu& menu, QMdiArea* client) {
  const bool open = ProjectOpen();
  const bool selection = open && HasSelection(client);
  for (const int id : {kCommandCut, kCommandCopy, kCommandDelete, kCommandQuantise, kCommandTransform}) {
    if (QAction* action = menu.Command(id)) action->setEnabled(selection);
  }
  if (QAction* paste = menu.Command(kCommandPaste)) paste->setEnabled(open && SystemClipboardHoldsMusic());
  // Does not use `selection`, which may speak of notes, while the split concerns sequences.
  if (QAction* split = menu.Command(kCommandSplitAtPointer)) split->setEnabled(open && PointerInsideSelection());
}

void InstallEditItemGraying(const FrameMenu& menu, QMdiArea* client) {
  QMenu* edit = menu.popups.value(kPopupEdit);
  if (edit == nullptr) return;
  // The menu record is captured by value, so the caller's copy may go away; `client` is a bare
  // pointer and must outlive the popup's use. With `edit` as context, the connection ends with the
  // popup.
  QObject::connect(edit, &QMenu::aboutToShow, edit, [menu, client] { UpdateSelectionItems(menu, client); });
  QObject::connect(edit, &QMenu::aboutToHide, edit, [menu] {
    // A disabled QAction ignores its shortcut, and the state was worked out for the moment of
    // opening. Enabling all of them again keeps shortcuts working when the selection or clipboard
    // changes later.
    for (const int id : {kCommandCut, kCommandCopy, kCommandPaste, kCommandDelete, kCommandQuantise, kCommandTransform,
                          kCommandSplitAtPointer}) {
      if (QAction* action = menu.Command(id)) action->setEnabled(true);
    }
  });
}
