/*
 * Maintains a short list of song paths and carries it to and from numbered keys of the settings
 * file. The list is a plain value: a caller loads it, passes it through the add or remove function
 * and saves the result, as no list is kept here between calls. Paths are stored as
 * QFile::encodeName bytes and come back through decodeName.
 */
#include "shell/recent_files.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "files/file_bytes.h"
#include "files/profile_text.h"
#include "ui/settings_file.h"

namespace {
constexpr const char* kSection = "Recent";

std::string KeyOf(int index) { return "File" + std::to_string(index + 1); }

// One spelling per file, so opening it by another relative path does not list it twice.
QString Normalised(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// A line break inside the path would split its entry in the settings file; blanks at either end
// are refused as well.
bool FitsOnOneLine(const QString& path) {
  return !path.isEmpty() && !path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r')) &&
         path.trimmed() == path;
}
}  // namespace

QStringList WithRecentFile(QStringList list, const QString& path) {
  if (!FitsOnOneLine(path)) return list;
  const QString normalised = Normalised(path);
  // Removing first turns a repeat into a move: a, b, c with c opened again becomes c, a, b.
  list.removeAll(normalised);
  list.prepend(normalised);
  while (list.size() > kRecentFileCount) list.removeLast();
  return list;
}

QStringList WithoutRecentFile(QStringList list, const QString& path) {
  list.removeAll(Normalised(path));
  // Loaded entries are not normalised, so one stored as a relative path is matched here by its
  // exact spelling.
  list.removeAll(path);
  return list;
}

QStringList LoadRecentFiles(const QString& settingsPath) {
  std::vector<uint8_t> bytes;
  QStringList list;
  if (!ReadFileBytes(QFile::encodeName(settingsPath).constData(), bytes, nullptr, kLargestSettingsFile)) return list;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (int i = 0; i < kRecentFileCount; ++i) {
    const auto value = GetProfileValue(text, kSection, KeyOf(i));
    // An empty key does not end the list: File1 and File3 alone give two entries.
    if (!value || value->empty()) continue;
    const QString path = QFile::decodeName(QByteArray::fromStdString(*value));
    if (!list.contains(path)) list.append(path);
  }
  return list;
}

int SaveRecentFiles(const QStringList& list, const QString& settingsPath) {
  std::vector<ProfileEntry> entries;
  // Every key is written, the unused ones empty, so a shorter list leaves no stale names behind.
  for (int i = 0; i < kRecentFileCount; ++i) {
    const QString path = i < list.size() ? list[i] : QString();
    entries.push_back({kSection, KeyOf(i), QFile::encodeName(path).toStdString()});
  }
  return UpdateProfileFile(settingsPath, entries);
}

QString RecentFileUnopenableText(const QString& path) {
  struct stat st {};
  // stat follows symbolic links: a link to a regular file passes as one, and a dangling link
  // counts as gone.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return QString();  // opening it will say why
    return QString::fromUtf8("  Le fichier « %1 » n'existe plus ; il est retiré de la liste .  ").arg(path);
  }
  const char* what = nullptr;
  if (S_ISREG(st.st_mode)) return QString();
  if (S_ISDIR(st.st_mode)) what = "un dossier";
  else if (S_ISFIFO(st.st_mode)) what = "un tube nommé";
  else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) what = "un périphérique";
  else if (S_ISSOCK(st.st_mode)) what = "une prise de communication (socket)";
  else what = "un fichier spécial";
  // Both texts go in with one arg call, so a path that itself contains %2 is left as it is.
  return QString::fromUtf8("  « %1 » est %2, pas un fichier de morceau ; il est retiré de la liste .  ")
      .arg(path, QString::fromUtf8(what));
}
