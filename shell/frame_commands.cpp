// The frame's command dispatch: every menu command becomes a call on the song, the file code,
// the engine, a dialog or a window opener.
#include <QAction>
#include <QMdiArea>

#include "capture/dialog/audio_render_dialog.h"
#include "capture/dialog/wave_conversion_dialog.h"
#include "dialogs/help_dialog.h"
#include "dialogs/metronome_dialog.h"
#include "dialogs/midi_devices_dialog.h"
#include "dialogs/recording_options_dialog.h"
#include "dialogs/sequence_info_dialog.h"
#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/about_box.h"
#include "shell/app_objects.h"
#include "shell/commands.h"
#include "shell/file_dialogs.h"
#include "shell/main_frame.h"
#include "shell/midi_format_dialog.h"
#include "shell/path_text.h"
#include "shell/platform_services.h"
#include "shell/project.h"
#include "shell/shell_handles.h"
#include "shell/song_files.h"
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
    case kCommandTempoEditor:
      OpenTempoEditor(client);
      break;
    case kCommandMetronome:
      RunMetronomeDialog(this, TheSong(), TheSettings());
      break;
    case kCommandSequenceInfo:
      RunSequenceInfoDialog(this, TheSong());
      break;
    case kCommandMidiDevices:
      RunMidiDevicesDialog(this, TheEngine());
      break;
    case kCommandRecordingOptions:
      RunRecordingOptionsDialog(this, TheEngine());
      break;
    case kCommandShowGrid:
    case kCommandWhiteBackground: OnToggleView(commandId); break;
    case kCommandOpenArrangement:
      OpenArrangementWindow(client);
      break;
    case kCommandOpenCommandBlock:
      OpenCommandBlock(this);
      break;
    case kCommandOpenEventList:
      OpenEventList(client);
      break;
    case kCommandOpenMatrix:
      OpenMatrixEditor(client);
      break;
    case kCommandOpenMixer:
      OpenMixerWindow(client);
      break;
    case kCommandHelp:
      RunHelpDialog(this);
      break;
    case kCommandAbout: ShowAbout(this); break;
    case kCommandCloseProjectNow: CloseProject(); break;
    default: break;  // 40010-40012, 40020, 40023, 40024, 40032 and unknown numbers do nothing
  }
}

void MainFrame::OpenProjectWindows(QWidget* commandBlockOwner) {
  ActivateProject();
  OpenCommandBlock(commandBlockOwner);
  OpenArrangementWindow(client);
}

void MainFrame::ShowCannotOpen() {
  ShowProgramMessage(this, QStringLiteral("  On ne peut pas ouvrir ce fichier .   "));
}

void MainFrame::OnNew() {
  if (!ConfirmDiscard(this)) return;
  if (TheSong().GetProjectOpen()) OnCommand(kCommandCloseProjectNow);
  TheSong().Reset();
  OpenProjectWindows(this);
}

void MainFrame::OnOpen() {
  if (!ConfirmDiscard(this)) return;
  if (TheSong().GetProjectOpen()) OnCommand(kCommandCloseProjectNow);
  TheSong().Reset();
  const QString path = ChooseSequenceToOpen(this);
  if (path.isEmpty()) return;
  if (LoadSong(path)) {
    OpenProjectWindows(this);
  } else {
    ShowCannotOpen();
  }
}

void MainFrame::OnSave() {
  if (TheSong().GetFilePath()[0]) {
    SaveSong(SongFilePath());
  } else {
    OnCommand(kCommandSaveAs);
  }
}

void MainFrame::OnSaveAs() {
  const QString path = ChooseSequenceToSave(this);
  if (!path.isEmpty() && SaveSong(path)) UpdateTitle();
}

void MainFrame::OnImport() {
  CSong& song = TheSong();
  if (!song.GetLists()->sequenceHead) {
    song.Reset();
  } else {
    ComputeImportTarget(song);
  }
  const QString path = ChooseMidiToImport(this);
  if (path.isEmpty()) return;
  if (ImportSong(path)) {
    OpenProjectWindows(client);
  } else {
    ShowCannotOpen();
  }
}

void MainFrame::OnExportMidi() {
  const QString path = ChooseMidiToExport(this);
  if (path.isEmpty()) return;
  const int kind = ChooseMidiFormat(this);
  if (kind && ExportSong(path, kind)) Platform().Beep();
}

void MainFrame::OnConvertToWave() {
  const QString path = ChooseWaveFile(this);
  if (path.isEmpty()) return;
  QWidget* commandBlock = TheShellHandles().commandBlock;
  if (commandBlock) commandBlock->hide();
  RunWaveConversion(this, TheEngine(), path);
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
  if (commandId == kCommandShowGrid) {
    song.ToggleGridVisible();
    menu.Command(kCommandShowGrid)->setChecked(song.GetGridVisible() == 1);
  } else {
    song.ToggleWhiteBackground();
    menu.Command(kCommandWhiteBackground)->setChecked(song.GetWhiteBackground() == 1);
  }
  if (QWidget* arrangement = TheShellHandles().arrangementWindow) {
    if (auto* box = arrangement->findChild<QWidget*>(QStringLiteral("ArrEditorBoxClass32"))) box->update();
  }
}

void OpenCommandLineFile(MainFrame& frame, const QString& path) {
  // A ".mid" file that fails to import is not loaded as a native file (wrong ending).
  if ((HasExtension(path, QStringLiteral(".mid")) && ImportSong(path)) ||
      (HasExtension(path, QStringLiteral(".qrl")) && LoadSong(path))) {
    frame.OpenProjectWindows(&frame);
    return;
  }
  frame.ShowCannotOpen();
}
