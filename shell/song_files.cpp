/*
 * Connects the interface's QString paths to the file functions that work on the one song. Each
 * operation first turns the path into file system bytes and refuses an empty or overlong one
 * before the song is touched; otherwise the result comes from the function called.
 */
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
  // The limit counts encoded bytes, not characters: in UTF-8 an "é" takes two. A path of exactly
  // kMaxPathLength bytes is refused too, since size() leaves out the closing zero.
  if (bytes.isEmpty() || bytes.size() >= kMaxPathLength) return QByteArray();
  return bytes;
}

int RefusePath(const QString& path, FileFailure* why) {
  // FileSystemPath answers empty in both cases, so the original path has to tell them apart.
  return Refuse(why, path.isEmpty() ? FileFailure::FileMissing : FileFailure::NameTooLong);
}
}  // namespace

int LoadSong(const QString& path, FileFailure* why) {
  const QByteArray bytes = FileSystemPath(path);
  if (bytes.isEmpty()) return RefusePath(path, why);
  return Load(TheSong(), bytes.constData(), why);
}

int SaveSong(const QString& path, FileFailure* why) {
  const QByteArray bytes = FileSystemPath(path);
  if (bytes.isEmpty()) return RefusePath(path, why);
  return Save(TheSong(), bytes.constData(), why);
}

int ImportSong(const QString& path, FileFailure* why) {
  const QByteArray bytes = FileSystemPath(path);
  if (bytes.isEmpty()) return RefusePath(path, why);
  return ImportMidiFile(TheSong(), bytes.constData(), why);
}

int ExportSong(const QString& path, int kind, FileFailure* why) {
  const QByteArray bytes = FileSystemPath(path);
  if (bytes.isEmpty()) return RefusePath(path, why);
  return ExportMidiFile(TheSong(), bytes.constData(), kind, why);
}

QString SongFilePath() { return QFile::decodeName(TheSong().GetFilePath()); }
QString SongImportPath() { return QFile::decodeName(TheSong().GetImportPath()); }
