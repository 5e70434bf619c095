/*
 * Compares and cuts paths purely as text, without touching the disk; the MIDI test tries each
 * known extension through HasExtension.
 */
#include "shell/path_text.h"

int HasExtension(const QString& path, const QString& extension) {
  if (path.isEmpty() || extension.isEmpty()) return 0;
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return 0;
  // For "Tune.MID" the dot is at 4, so ".MID" is lowered and matches ".mid".
  return path.mid(dot).toLower() == extension.toLower() ? 1 : 0;
}

int IsMidiFilePath(const QString& path) {
  for (const char* extension : {".mid", ".midi", ".kar", ".rmi"}) {
    if (HasExtension(path, QString::fromLatin1(extension))) return 1;
  }
  return 0;
}

QString FileNameOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.mid(slash + 1);
}
