#include "shell/file_failure_messages.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
QString FailedText(const char* verb, const QString& path, FileFailure why) {
  return QStringLiteral("Le fichier « %1 » n'a pas pu être %2 : %3.")
      .arg(QDir::toNativeSeparators(path), QString::fromUtf8(verb), QString::fromUtf8(FileFailureText(why)));
}
}  // namespace

QString SaveFailedText(const QString& path, FileFailure why) { return FailedText("enregistré", path, why); }
QString ExportFailedText(const QString& path, FileFailure why) { return FailedText("exporté", path, why); }

void LogFileFailure(const char* action, const QString& path, FileFailure why) {
  std::fprintf(stderr, "Quorla : %s « %s » : %s.\n", action, QFile::encodeName(path).constData(),
               FileFailureText(why));
}
