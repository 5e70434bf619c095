#include "shell/song_files.h"

#include <QFile>

#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "files/smf_import.h"
#include "model/song.h"
#include "shell/app_objects.h"

namespace {
// The path as the file system's bytes, or empty when it does not fit the song's path fields.
QByteArray FileSystemPath(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  if (bytes.isEmpty() || bytes.size() >= kMaxPathLength) return QByteArray();
  return bytes;
}
}  // namespace

int LoadSong(const QString& path) {
  const QByteArray bytes = FileSystemPath(path);
  if (bytes.isEmpty()) return 0;
  return Load(TheSong(), bytes.constData());
}

int SaveSong(const QString& path) {
  const QByteArray bytes = FileSystemPath(path);
  if (bytes.isEmpty()) return 0;
  return Save(TheSong(), bytes.constData());
}

int ImportSong(const QString& path) {
  const QByteArray bytes = FileSystemPath(path);
  if (bytes.isEmpty()) return 0;
  return ImportMidiFile(TheSong(), bytes.constData());
}

int ExportSong(const QString& path, int kind) {
  const QByteArray bytes = FileSystemPath(path);
  if (bytes.isEmpty()) return 0;
  return ExportMidiFile(TheSong(), bytes.constData(), kind);
}

QString SongFilePath() { return QFile::decodeName(TheSong().GetFilePath()); }
QString SongImportPath() { return QFile::decodeName(TheSong().GetImportPath()); }
