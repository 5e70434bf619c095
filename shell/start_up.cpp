#include "shell/start_up.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "views/accessibility/accessibility_factory.h"
#include "views/accessibility/alt_underlines.h"
#include "engine/log.h"
#include "engine/midi_engine.h"
#include "engine/synth_options.h"
#include "model/settings.h"
#include "model/song.h"
#include "resources/program_icon.h"
#include "shell/app_objects.h"
#include "shell/french_locale.h"
#include "shell/main_frame.h"
#include "shell/quit_signals.h"
#include "shell/recovery_question.h"
#include "shell/recovery_writer.h"
#include "ui/settings_file.h"
#include "ui/shell_handles.h"
#include "ui/sound_settings.h"
#include "ui/view_options.h"
#include "views/arrangement/command_block.h"
#include "views/arrangement/track_column.h"
#include "views/editors/value_tip.h"

namespace {
// Qt aborts when it finds no display; say so in words and end with an error instead.
bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
}  // namespace

void PrepareProgram() {
  SetDefaultSettings(TheSettings());
  LoadSettings(TheSettings());
  LoadTransportOptions(TheEngine().GetTransportOptions());
  LoadViewOptions(TheViewOptions());
  const SoundSettings sound = LoadSoundSettings();
  if (!sound.audioDriver.empty() && !IsKnownAudioDriver(sound.audioDriver))
    qlog::Printf(qlog::Level::Warning, "réglages", "AudioDriver=%s inconnu (pulseaudio, alsa ou jack) : ignoré",
                 sound.audioDriver.c_str());
  TheSong().Reset();
  CMidiEngine& engine = TheEngine();
  engine.SetSynthOptions(ChooseSynthOptions({}, {}, sound.soundFont, sound.audioDriver));
  engine.SetChosenPortNames(sound.outputPort, sound.inputPort);
  engine.Init(&TheSong());
}

void ShutDownProgram() {
  CMidiEngine& engine = TheEngine();
  if (engine.playing) engine.Stop();
  engine.Shutdown();
  SaveSettings(TheSettings());
  SaveTransportOptions(engine.GetTransportOptions());
  SavePortNames(engine.ChosenOutputName(), engine.ChosenInputName());
}

void AnswerQuitRequest(int modalsToClose) {
  if (QWidget* modal = QApplication::activeModalWidget()) {
    // The frame cannot ask under another modal window: that window is cancelled first, and
    // the request comes back once its loop has returned.
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog && modalsToClose > 0) {
      dialog->reject();
      QTimer::singleShot(50, [modalsToClose] { AnswerQuitRequest(modalsToClose - 1); });
      return;
    }
    QCoreApplication::exit(0);
    return;
  }
  QWidget* frame = TheShellHandles().frame;
  const CSong& song = TheSong();
  if (frame && song.GetProjectOpen() && song.GetModified()) {
    frame->close();  // asks; Annuler keeps the program running
    return;
  }
  QCoreApplication::exit(0);
}

int RunProgram(int argc, char* argv[], const QString& file, bool verbose) {
  if (!HasDisplay()) {
    std::fprintf(stderr, "Quorla 1.0 : aucun affichage graphique (DISPLAY n'est pas défini).\n");
    return 1;
  }
  // The process-wide objects, made in this order before anything else and so destroyed in the
  // reverse order after everything else.
  TheTrackColumnState();
  TheSettings();
  TheShellHandles();
  TheSong();
  TheEngine();
  TheValueTip();
  TheCommandBlock();

  UseFrenchLocale();
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("quorla"));
  application.setApplicationVersion(QStringLiteral(QUORLA_VERSION));
  // Lets the desktop match the windows to the installed launcher and its icon.
  application.setDesktopFileName(QStringLiteral(QUORLA_APPLICATION_ID));
  application.setWindowIcon(MakeProgramIcon());
  InstallFrenchTexts(application);
  InstallAccessibleViews();
  UnderlineLettersWhileAltHeld(application);
  // The frame's destruction ends the loop (child tool windows do not count as last windows).
  application.setQuitOnLastWindowClosed(false);
  // A terminal's Ctrl-C or a logout's SIGTERM is answered like Quit, from here on: a message
  // box of the start (the command-line file that cannot be opened) is cancelled like any other
  // modal window, and a request that comes before any event loop waits for the first one.
  HandleQuitSignals(&application, [] { AnswerQuitRequest(); });
  qlog::Open(verbose);

  PrepareProgram();

  auto* frame = new MainFrame;
  frame->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(frame, &QObject::destroyed, &application, [] { QCoreApplication::exit(0); });
  // Without a window manager nothing would enlarge the frame, so it is given the screen first.
  if (QScreen* screen = QGuiApplication::primaryScreen()) frame->setGeometry(screen->availableGeometry());
  frame->showMaximized();

  // What a crash left is offered first; a recovered song takes the place of the command-line file.
  RecoveryWriter recovery(TheSong(), DefaultRecoveryFolder());
  SetProgramRecoveryWriter(&recovery);
  const int recovered = OfferRecoveredSongs(*frame, recovery.Folder(), &recovery);
  if (!file.isEmpty() && recovered) {
    qlog::Printf(qlog::Level::Info, "récupération", "« %s » n'est pas ouvert : un morceau a été récupéré",
                 file.toLocal8Bit().constData());
  } else if (!file.isEmpty()) {
    OpenCommandLineFile(*frame, file);
  }
  recovery.Start();

  const int code = application.exec();
  // A frame still alive here (the loop ended another way) goes before the engine stops.
  delete TheShellHandles().frame.data();
  recovery.Finish();
  SetProgramRecoveryWriter(nullptr);
  ShutDownProgram();
  return code;
}
