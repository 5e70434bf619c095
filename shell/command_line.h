#pragma once
// The program's command line: --help, --version, --verbose, one optional song file, and the window
// system's own options, which are left for QApplication to take.

#include <QString>
#include <QStringList>

struct CommandLine {
  enum class Outcome { kRun, kShowHelp, kShowVersion, kUsageError };
  Outcome outcome = Outcome::kRun;
  bool verbose = false;  // --verbose: the log shows its detail lines too
  QString file;  // the song to open (a .qrl to load, a .mid to import), empty when none
  QString text;  // what to print: the help, the version, or the usage error
};

// Reads `arguments` (the program's name first). Needs no application object, so --help and
// --version answer without a display.
CommandLine ParseCommandLine(const QStringList& arguments);
