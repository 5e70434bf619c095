#include "shell/start_up.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QScreen>
#include <QTranslator>
#include <cstdio>

#include "engine/midi_engine.h"
#include "model/settings.h"
#include "model/song.h"
#include "resources/program_icon.h"
#include "shell/app_objects.h"
#include "shell/main_frame.h"
#include "shell/quit_signals.h"
#include "shell/settings_file.h"
#include "shell/shell_handles.h"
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
  TheSong().Reset();
  TheEngine().Init(&TheSong());
}

void ShutDownProgram() {
  CMidiEngine& engine = TheEngine();
  if (engine.playing) engine.Stop();
  engine.Shutdown();
  SaveSettings(TheSettings());
}

int RunProgram(int argc, char* argv[]) {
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

  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("quorla"));
  application.setWindowIcon(MakeProgramIcon());
  // Qt's own dialogs (file dialogs) speak French when the system has Qt's translations.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    application.installTranslator(&qtTexts);
  }
  // The frame's destruction ends the loop (child tool windows do not count as last windows).
  application.setQuitOnLastWindowClosed(false);

  PrepareProgram();

  auto* frame = new MainFrame;
  frame->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(frame, &QObject::destroyed, &application, [] { QCoreApplication::exit(0); });
  // Without a window manager nothing would enlarge the frame, so it is given the screen first.
  if (QScreen* screen = QGuiApplication::primaryScreen()) frame->setGeometry(screen->availableGeometry());
  frame->showMaximized();

  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() > 1) OpenCommandLineFile(*frame, arguments.at(1));

  // A terminal's Ctrl-C or a logout's SIGTERM ends the run like Quit: the engine stops and
  // releases its notes before the process goes, and a modified song gets the save question.
  HandleQuitSignals(&application, [] {
    QWidget* shownFrame = TheShellHandles().frame;
    const CSong& song = TheSong();
    // Under a modal window the frame cannot ask; the loops simply end there.
    if (shownFrame && !QApplication::activeModalWidget() && song.GetProjectOpen() && song.GetModified()) {
      shownFrame->close();  // asks; Annuler keeps the program running
      return;
    }
    QCoreApplication::exit(0);
  });
  const int code = application.exec();
  // A frame still alive here (the loop ended another way) goes before the engine stops.
  delete TheShellHandles().frame.data();
  ShutDownProgram();
  return code;
}
