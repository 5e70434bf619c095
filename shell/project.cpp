#include "shell/project.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QWidget>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "ui/mdi_client.h"
#include "shell/path_text.h"
#include "ui/platform_services.h"
#include "shell/recovery_writer.h"
#include "ui/shell_handles.h"
#include "shell/song_files.h"

void ActivateProject() {
  TheEngine().SetPosition(0);
  TheEngine().StartInput();
  TheSong().SetProjectOpen(1);
  UpdateMenuState();
  UpdateTitle();
}

namespace {
// Sends a singleton window the close request and destroys it at once; a window that refused
// goes too, since the song it showed is cleared next.
void CloseSingleton(QPointer<QWidget>& handle) {
  QPointer<QWidget> window = handle;
  handle = nullptr;
  if (!window) return;
  if (MdiChildId(window) != 0) {
    if (CloseMdiChild(window)) return;
    delete qobject_cast<QMdiSubWindow*>(window->parentWidget());
  } else {
    window->close();
  }
  delete window.data();
}
}  // namespace

void CloseProject() {
  CMidiEngine& engine = TheEngine();
  if (engine.playing) engine.Stop();
  ShellHandles& handles = TheShellHandles();
  CloseSingleton(handles.arrangementWindow);
  CloseSingleton(handles.commandBlock);
  CloseSingleton(handles.tempoEditor);
  CloseSingleton(handles.mixer);
  CSong& song = TheSong();
  song.Clear();
  engine.ResetInput();
  song.SetProjectOpen(0);
  song.SetModified(0);
  UpdateMenuState();
  UpdateTitle();
}

void ComputeImportTarget(CSong& song) {
  int target = 0;
  const CSequence* current = song.GetCurrentSequence();
  if (current && !current->firstEvent) {
    target = current->track;
  } else if (song.GetSelectedTrack() != 0) {
    // Any stored selection but track 0 decides, "none" (-1) included: the import then follows
    // the file's channels.
    target = song.GetSelectedTrack();
  } else {
    for (const CSequence* sequence = song.GetLists()->sequenceHead; sequence; sequence = sequence->next) {
      if (!sequence->firstEvent) {
        target = sequence->track;
        break;
      }
      if (sequence->track >= target) target = sequence->track + 1;
    }
  }
  // A target past the last track (every track holds sequences) follows the channels instead.
  if (!song.SetImportTargetTrack(target)) song.SetImportTargetTrack(-1);
}

int ConfirmDiscard(QWidget* owner) {
  CSong& song = TheSong();
  if (!song.GetProjectOpen() || !song.GetModified()) return 1;
  switch (ShowProgramMessage(owner, QStringLiteral("     Enregistrer les modifications .  "),
                             MessageButtons::YesNoCancel, MessageIcon::Warning)) {
    case MessageAnswer::Yes:
      SendFrameCommand(kCommandSave);
      // A cancelled Save As or a failed save leaves the song modified: going on would lose it.
      return song.GetModified() ? 0 : 1;
    case MessageAnswer::No:
      DiscardSongRecovery();  // the changes are given up: nothing is left to recover
      return 1;
    default:
      return 0;
  }
}

QString TitleText(const CSong& song) {
  const QString program = QString::fromLatin1(kProgramCaption);
  if (!song.GetProjectOpen()) return program;
  if (song.GetFilePath()[0]) return QStringLiteral("%1  :  %2 ").arg(program, FileNameOf(SongFilePath()));
  if (song.GetImportPath()[0]) return QStringLiteral("%1  :  %2 ").arg(program, FileNameOf(SongImportPath()));
  return QStringLiteral("%1  :  sans titre ").arg(program);
}

void UpdateTitle() {
  if (QMainWindow* frame = TheShellHandles().frame) frame->setWindowTitle(TitleText(TheSong()));
}
