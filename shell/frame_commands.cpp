// The frame's command dispatch: every menu command becomes a call on the song, the file code,
// the engine, a dialog or a window opener.
#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <cstdio>

#include "dialogs/audio_render_dialog.h"
#include "dialogs/wave_conversion_dialog.h"
#include "dialogs/help_dialog.h"
#include "engine/log.h"
#include "dialogs/metronome_dialog.h"
#include "dialogs/midi_devices_dialog.h"
#include "dialogs/recording_options_dialog.h"
#include "dialogs/sequence_info_dialog.h"
#include "dialogs/signature_dialog.h"
#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/about_box.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/edit_menu.h"
#include "shell/file_dialogs.h"
#include "shell/file_failure_messages.h"
#include "shell/main_frame.h"
#include "shell/midi_format_dialog.h"
#include "shell/path_text.h"
#include "ui/platform_services.h"
#include "shell/project.h"
#include "ui/shell_handles.h"
#include "shell/song_files.h"
#include "shell/view_commands.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"
#include "views/editors/event_list.h"
#include "views/editors/matrix_editor.h"
#include "views/editors/tempo_editor.h"
#include "views/mixer/mixer_window.h"

void MainFrame::OnCommand(int commandId) {
  switch (commandId) {
    case kCommandNew: OnNew(); break;
    case kCommandOpen: OnOpen(); break;
    case kCommandSave: OnSave(); break;
    case kCommandSaveAs: OnSaveAs(); break;
    case kCommandCloseProject:
      if (ConfirmDiscard(this)) CloseProject();
      break;
    case kCommandImport: OnImport(); break;
    case kCommandExportMidi: OnExportMidi(); break;
    case kCommandConvertToWave: OnConvertToWave(); break;
    case kCommandExportAudio: OnExportAudio(); break;
    case kCommandQuit: close(); break;
    case kCommandUndo: UndoLastEdit(); break;
    case kCommandRedo: RedoLastEdit(); break;
    case kCommandSelectAll: SelectAllInActiveWindow(client); break;
    case kCommandCut: CutSelection(client); break;
    case kCommandCopy: CopySelection(client); break;
    case kCommandPaste: PasteClipboard(client); break;
    case kCommandDelete: DeleteSelection(client); break;
    case kCommandQuantise: QuantiseSelection(client); break;
    case kCommandTransform: TransformSelection(client); break;
    case kCommandSplitAtPointer: SplitAtPointer(); break;
    case kCommandTempoEditor:
      OpenTempoEditor(client, context);
      break;
    case kCommandMetronome:
      RunMetronomeDialog(this, TheSong(), TheSettings());
      break;
    case kCommandSequenceInfo:
      RunSequenceInfoDialog(this, TheSong());
      break;
    case kCommandTimeSignature:
      RunSignatureDialog(this, TheSong(), static_cast<int>(TheEngine().positionTick.load()));
      RefreshSongViews();
      break;
    case kCommandMidiDevices:
      RunMidiDevicesDialog(this, TheEngine());
      break;
    case kCommandRecordingOptions:
      RunRecordingOptionsDialog(this, TheEngine());
      break;
    case kCommandShowGrid:
    case kCommandWhiteBackground: OnToggleView(commandId); break;
    case kCommandFollowPlayback: ToggleFollowPlayback(menu); break;
    case kCommandZoomToFit: ZoomArrangementToFit(); break;
    case kCommandOpenArrangement:
      OpenArrangementWindow(client, context);
      break;
    case kCommandOpenCommandBlock:
      OpenCommandBlock(this, context);
      break;
    case kCommandOpenEventList:
      OpenEventList(client, context);
      break;
    case kCommandOpenMatrix:
      OpenMatrixEditor(client, context);
      break;
    case kCommandOpenMixer:
      OpenMixerWindow(client, context);
      break;
    case kCommandHelp:
      RunHelpDialog(this);
      break;
    case kCommandAbout: ShowAbout(this); break;
    case kCommandCloseProjectNow: CloseProject(); break;
    default: break;  // 40023, 40024, 40032 and unknown numbers do nothing
  }
}

void MainFrame::OpenProjectWindows(QWidget* commandBlockOwner) {
  ActivateProject();
  // A song just read or made names its tracks' outputs: they open now, not at the first play.
  TheEngine().TakeTrackOutputsFromSong();
  OpenCommandBlock(commandBlockOwner, context);
  OpenArrangementWindow(client, context);
}

void MainFrame::ShowCannotOpen() {
  ShowProgramMessage(this, QStringLiteral("  On ne peut pas ouvrir ce fichier .   "));
}

// Consent comes before any change, so a refusal leaves the song and its windows intact. The old
// windows are closed before Reset empties the song they show.
void MainFrame::OnNew() {
  if (!ConfirmDiscard(this)) return;
  if (TheSong().GetProjectOpen()) OnCommand(kCommandCloseProjectNow);
  TheSong().Reset();
  OpenProjectWindows(this);
}

void MainFrame::OnOpen() {
  if (!ConfirmDiscard(this)) return;
  // The open song goes only once a file was chosen: Annuler leaves it as it was.
  const QString path = ChooseSequenceToOpen(this);
  if (path.isEmpty()) return;
  ReplaceSongWith(path);
}

int MainFrame::ReplaceSongWith(const QString& path) {
  if (TheSong().GetProjectOpen()) OnCommand(kCommandCloseProjectNow);
  TheSong().Reset();
  return IsMidiFilePath(path) ? ImportAsNewSong(path) : LoadFile(path);
}

int MainFrame::ImportAsNewSong(const QString& path) {
  // Read into the reset song, it is a song of its own: the file's resolution, no native file
  // behind it (Enregistrer asks for a name), nothing to save yet.
  FileFailure why = FileFailure::None;
  if (ImportSong(path, &why)) {
    TheSong().SetModified(0);
    OpenProjectWindows(this);
    RememberRecentFile(path);
    return 1;
  }
  LogFileFailure("importation de", path, why);
  ShowCannotOpen();
  return 0;
}

int MainFrame::LoadFile(const QString& path) {
  FileFailure why = FileFailure::None;
  if (LoadSong(path, &why)) {
    TheSong().SetModified(0);  // the song is its file
    OpenProjectWindows(this);
    RememberRecentFile(path);
    return 1;
  }
  LogFileFailure("ouverture de", path, why);
  ShowCannotOpen();
  return 0;
}

int MainFrame::OpenNamedFile(const QString& path) {
  if (!IsMidiFilePath(path) && !HasExtension(path, QStringLiteral(".qrl"))) return 0;
  if (!ConfirmDiscard(this)) return 0;
  return ReplaceSongWith(path);
}

namespace {
// A failed save must never pass unnoticed: the song stays modified and its title unchanged,
// and the user is told which file and why.
int SaveOrSay(QWidget* owner, const QString& path) {
  // Returns 1 only when the file was written; OnSaveAs relies on this to leave the title alone
  // after a failure.
  FileFailure why = FileFailure::None;
  if (SaveSong(path, &why)) return 1;
  LogFileFailure("enregistrement de", path, why);
  ShowProgramMessage(owner, SaveFailedText(path, why), MessageButtons::Ok, MessageIcon::Error);
  return 0;
}
}  // namespace

void MainFrame::OnSave() {
  if (TheSong().GetFilePath()[0]) {
    if (SaveOrSay(this, SongFilePath())) RememberRecentFile(SongFilePath());
  } else {
    OnCommand(kCommandSaveAs);
  }
}

void MainFrame::OnSaveAs() {
  const QString path = ChooseSequenceToSave(this);
  if (!path.isEmpty() && SaveOrSay(this, path)) {
    UpdateTitle();
    RememberRecentFile(path);
  }
}

void MainFrame::OnImport() {
  // Nothing changes before a file was chosen: Annuler leaves the song and its windows as they were.
  const QString path = ChooseMidiToImport(this);
  if (path.isEmpty()) return;
  ImportFile(path);
}

int MainFrame::ImportFile(const QString& path) {
  CSong& song = TheSong();
  const bool resets = !song.GetLists()->sequenceHead;
  const bool wasOpen = song.GetProjectOpen() != 0;
  if (resets) {
    song.Reset();
  } else {
    ComputeImportTarget(song);
  }
  FileFailure why = FileFailure::None;
  // An import into a song with content is one step; it appends to the sequences of its tracks
  // and is a change of that song. Into a reset song it starts the history afresh, as opening a
  // file does, and leaves nothing to save yet.
  if (!resets) {
    song.history.BeginStep(song, "Importer");
    song.history.NoteAppendsToAllSequences(song);
  }
  const int imported = ImportSong(path, &why);
  if (imported) song.SetModified(resets ? 0 : 1);
  if (!resets) song.history.EndStep(song);
  if (imported) {
    OpenProjectWindows(client);
    RememberRecentFile(path);
    return 1;
  }
  // A reset project is no longer open: close its windows rather than leave them half alive.
  if (resets && wasOpen) CloseProject();
  LogFileFailure("importation de", path, why);
  ShowCannotOpen();
  return 0;
}

void MainFrame::OnExportMidi() {
  const QString path = ChooseMidiToExport(this);
  if (path.isEmpty()) return;
  const int kind = ChooseMidiFormat(this);
  // A format of 0 means no choice was made; nothing has been written at that point, so the export
  // simply ends.
  if (!kind) return;
  FileFailure why = FileFailure::None;
  if (ExportSong(path, kind, &why)) {
    // The beep is the only sign of success; a failure is both logged and shown.
    Platform().Beep();
  } else {
    LogFileFailure("exportation de", path, why);
    ShowProgramMessage(this, ExportFailedText(path, why), MessageButtons::Ok, MessageIcon::Error);
  }
}

void MainFrame::OnConvertToWave() {
  const QString path = ChooseWaveFile(this);
  if (path.isEmpty()) return;
  QWidget* commandBlock = TheShellHandles().commandBlock;
  if (commandBlock) commandBlock->hide();
  RunWaveConversion(this, TheEngine(), path);
  // The handle is read again instead of reusing the earlier pointer, which would dangle if the
  // command block was destroyed during the conversion.
  if (QWidget* still = TheShellHandles().commandBlock) still->show();
}

void MainFrame::OnExportAudio() {
  const QString path = ChooseAudioFile(this);
  if (path.isEmpty()) return;
  // A snapshot renders on a synthesizer of its own: the song and playback go on undisturbed.
  if (RunAudioRender(this, TheSong(), path)) Platform().Beep();
}

void MainFrame::OnToggleView(int commandId) {
  CSong& song = TheSong();
  // Every identifier other than the grid's is taken as the white background, so a third view
  // command would need its own branch here.
  if (commandId == kCommandShowGrid) {
    song.ToggleGridVisible();
    // A click has already flipped the item's own mark; setting it from the song makes the song's
    // state the one that counts. setChecked does not emit triggered, so this does not come back
    // into OnCommand.
    menu.Command(kCommandShowGrid)->setChecked(song.GetGridVisible() == 1);
  } else {
    song.ToggleWhiteBackground();
    menu.Command(kCommandWhiteBackground)->setChecked(song.GetWhiteBackground() == 1);
  }
  if (QWidget* arrangement = TheShellHandles().arrangementWindow) {
    // The box is looked up by its object name, so renaming it there would stop this repaint
    // without any error; a missing box is simply skipped.
    if (auto* box = arrangement->findChild<QWidget*>(QStringLiteral("ArrEditorBoxClass32"))) box->update();
  }
}

void OpenCommandLineFile(MainFrame& frame, const QString& path) {
  // A Standard MIDI File that fails to import is not loaded as a native file (wrong ending).
  FileFailure why = FileFailure::None;
  const bool midi = IsMidiFilePath(path);
  const bool song = HasExtension(path, QStringLiteral(".qrl"));
  if ((midi && ImportSong(path, &why)) || (song && LoadSong(path, &why))) {
    TheSong().SetModified(0);  // just what the file holds
    frame.OpenProjectWindows(&frame);
    frame.RememberRecentFile(path);
    return;
  }
  if (midi || song) {
    LogFileFailure(midi ? "importation de" : "ouverture de", path, why);
  } else {
    qlog::Printf(qlog::Level::Error, "fichier",
                 "ouverture de « %s » : ni un fichier MIDI (« .mid », « .midi », « .kar », « .rmi ») ni « .qrl ».",
                 QFile::encodeName(path).constData());
  }
  frame.ShowCannotOpen();
}
