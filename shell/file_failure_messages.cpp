/*
 * Builds the French failure texts for the message box and the log, both taking their reason from
 * FileFailureText.
 */
#include "shell/file_failure_messages.h"

#include <QDir>
#include <QFile>
#include <cstdio>

#include "engine/log.h"

namespace {
QString FailedText(const char* verb, const QString& path, FileFailure why) {
  // One arg call with three strings fills the places in a single pass, so a "%2" inside a file
  // name stays as typed.
  return QStringLiteral("Le fichier « %1 » n'a pas pu être %2 : %3.")
      .arg(QDir::toNativeSeparators(path), QString::fromUtf8(verb), QString::fromUtf8(FileFailureText(why)));
}
}  // namespace

QString SaveFailedText(const QString& path, FileFailure why) { return FailedText("enregistré", path, why); }
QString ExportFailedText(const QString& path, FileFailure why) { return FailedText("exporté", path, why); }

void LogFileFailure(const char* action, const QString& path, FileFailure why) {
  qlog::Printf(qlog::Level::Error, "fichier", "%s « %s » : %s.", action, QFile::encodeName(path).constData(),
               FileFailureText(why));
}
