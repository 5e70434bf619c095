/*
 * Parses the command line before anything else starts: help and version go to standard output with
 * exit code 0, a usage error to standard error with code 2. Otherwise RunProgram gets the original
 * arguments with the parsed file and verbosity, and its result becomes the exit code.
 */
#include <QStringList>
#include <cstdio>

#include "shell/command_line.h"
#include "shell/start_up.h"

int main(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine line = ParseCommandLine(arguments);
  switch (line.outcome) {
    case CommandLine::Outcome::kShowHelp:
    case CommandLine::Outcome::kShowVersion:
      std::fputs(line.text.toLocal8Bit().constData(), stdout);
      return 0;
    case CommandLine::Outcome::kUsageError:
      std::fputs(line.text.toLocal8Bit().constData(), stderr);
      return 2;
    case CommandLine::Outcome::kRun:
      break;
  }
  return RunProgram(argc, argv, line.file, line.verbose);
}
