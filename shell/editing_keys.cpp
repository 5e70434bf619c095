/*
 * Turns single keys and Ctrl+arrow into edits and pointer moves on the one shared song and engine.
 * InstallEditingKeys binds each key through AddKey, whose guard runs at every press, before the
 * action. The actions read the pointer through PointerTick, change the song or the engine's
 * position, then redraw the views with RefreshSongViews. The note and quantise keys first ask
 * ActiveEditor for a matrix editor that has a sequence.
 */
#include "shell/editing_keys.h"

#include <QApplication>
#include <algorithm>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "model/note_grid.h"
#include "model/step_input.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/edit_menu.h"
#include "shell/main_frame.h"
#include "ui/platform_services.h"
#include "ui/shell_handles.h"
#include "views/arrangement/command_block.h"
#include "views/editors/matrix_editor.h"

namespace {

template <typename Action>
void AddKey(QWidget* owner, const QKeySequence& keys, Qt::ShortcutContext context, Action action) {
  // The owner is the parent, so the shortcut lives as long as the frame. Auto-repeat keeps
  // QShortcut's default of on, so holding Ctrl+Right goes on stepping bar by bar.
  auto* shortcut = new QShortcut(keys, owner);
  shortcut->setContext(context);
  QObject::connect(shortcut, &QShortcut::activated, owner, [action] {
    if (!QApplication::activePopupWidget() && TheSong().GetProjectOpen()) action();
  });
}

// Null when no child is active, when it is another kind of window, or when the editor shows no
// sequence, so callers may use View().sequence unchecked.
MatrixEditor* ActiveEditor(QMdiArea* client) {
  QMdiSubWindow* active = client->activeSubWindow();
  auto* editor = active ? qobject_cast<MatrixEditor*>(active->widget()) : nullptr;
  return editor != nullptr && editor->View().sequence != nullptr ? editor : nullptr;
}

// The engine counts in 64 bits and the song in int: a negative position reads as 0, one past
// INT32_MAX as INT32_MAX.
int PointerTick() {
  const int64_t tick = TheEngine().positionTick.load();
  return tick < 0 ? 0 : tick > INT32_MAX ? INT32_MAX : static_cast<int>(tick);
}

void InsertNoteAtPointer(QMdiArea* client) {
  MatrixEditor* editor = ActiveEditor(client);
  if (editor == nullptr) return;
  CSong& song = TheSong();
  CSequence* sequence = editor->View().sequence;
  const int length = static_cast<int>(NoteGrid{song.GetNoteGrid(), static_cast<GridFeel>(song.noteGridFeel)}.Ticks(
      song.GetTicksPerQuarter()));
  const int tick = PointerTick();
  // When the insert is refused the pointer stays put, so the next try aims at the same tick.
  if (!InsertNote(song, sequence, tick, length, InsertPitch(sequence, song.chosenPitch))) {
    Platform().Beep();
    return;
  }
  // The next note follows this one, as when writing a line note by note.
  if (!TheEngine().playing.load()) TheEngine().SetPosition(tick + length);
  RefreshSongViews();
}

}  // namespace

void ToggleLoop() {
  CSong& song = TheSong();
  // Any nonzero option switches to 0, and 0 to 1.
  song.SetTransportOption(song.GetTransportOption() != 0 ? 0 : 1);
  TheCommandBlock().loopLit = song.GetTransportOption();
  RefreshSongViews();
}

void SetLeftLocatorAtPointer() {
  CSong& song = TheSong();
  const int tick = PointerTick();
  // Taken before either locator moves, since the first change would falsify it; 64 bits keep the
  // subtraction from overflowing.
  const int64_t length = static_cast<int64_t>(song.GetLocatorEnd()) - song.GetLocatorStart();
  EditStepScope step(song, "Locateurs");
  song.ChangeLocatorStart(tick - song.GetLocatorStart());
  // Past the right locator, the right one moves on with it: the loop keeps its length.
  if (song.GetLocatorEnd() <= tick) {
    // Locators 0 and 3840 with the pointer at 4800 give 4800 and 8640. An empty or reversed loop
    // gets one quarter note instead.
    const int64_t end = std::min<int64_t>(INT32_MAX, tick + (length > 0 ? length : song.GetTicksPerQuarter()));
    song.ChangeLocatorEnd(static_cast<int>(end - song.GetLocatorEnd()));
  }
  RefreshSongViews();
}

void SetRightLocatorAtPointer() {
  CSong& song = TheSong();
  const int tick = PointerTick();
  const int64_t length = static_cast<int64_t>(song.GetLocatorEnd()) - song.GetLocatorStart();
  EditStepScope step(song, "Locateurs");
  song.ChangeLocatorEnd(tick - song.GetLocatorEnd());
  // Before the left locator, the left one moves back with it, to tick 0 at most.
  if (song.GetLocatorStart() >= tick) {
    // Locators 3840 and 7680 with the pointer at 1920: 1920 - 3840 is below 0, so the loop becomes
    // 0 to 1920, shorter than before.
    const int64_t start = std::max<int64_t>(0, tick - (length > 0 ? length : song.GetTicksPerQuarter()));
    song.ChangeLocatorStart(static_cast<int>(start - song.GetLocatorStart()));
  }
  RefreshSongViews();
}

void StepPointerByBar(int direction) {
  CMidiEngine& engine = TheEngine();
  if (engine.playing.load()) return;  // as the rewind and forward buttons
  CSong& song = TheSong();
  const int tick = PointerTick();
  engine.SetPosition(direction < 0 ? song.PreviousBarTick(tick) : song.NextBarTick(tick));
  RefreshSongViews();
}

void FocusTempoField() {
  auto* block = qobject_cast<CommandBlockWindow*>(TheShellHandles().commandBlock.data());
  // A closed command block leaves a null handle, which the cast passes on; then, as when it is
  // hidden, T does nothing.
  if (block == nullptr || !block->isVisible()) return;
  block->OpenField(kFieldTempo);
}

void InstallEditingKeys(MainFrame& frame, QMdiArea* client) {
  // The transport's keys work from the command block too, like Space and Home.
  AddKey(&frame, QKeySequence(Qt::Key_L), Qt::ApplicationShortcut, ToggleLoop);
  AddKey(&frame, QKeySequence(Qt::Key_BracketLeft), Qt::ApplicationShortcut, SetLeftLocatorAtPointer);
  AddKey(&frame, QKeySequence(Qt::Key_BracketRight), Qt::ApplicationShortcut, SetRightLocatorAtPointer);
  AddKey(&frame, QKeySequence(Qt::CTRL | Qt::Key_Left), Qt::ApplicationShortcut, [] { StepPointerByBar(-1); });
  AddKey(&frame, QKeySequence(Qt::CTRL | Qt::Key_Right), Qt::ApplicationShortcut, [] { StepPointerByBar(1); });
  AddKey(&frame, QKeySequence(Qt::Key_T), Qt::ApplicationShortcut, FocusTempoField);
  AddKey(&frame, QKeySequence(Qt::Key_Q), Qt::WindowShortcut, [client] {
    // The check keeps Q to the matrix editor: the command itself would otherwise fall back on the
    // arrangement's selected sequences.
    if (ActiveEditor(client)) SendFrameCommand(kCommandQuantise);
  });
  AddKey(&frame, QKeySequence(Qt::Key_Insert), Qt::WindowShortcut, [client] { InsertNoteAtPointer(client); });
}
