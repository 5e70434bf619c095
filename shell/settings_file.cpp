/*
 * Locates the settings file, stores the settings record in it as one checked hexadecimal value,
 * and rewrites chosen keys. SaveSettings goes through UpdateProfileFile, which reads the file,
 * edits the text in memory and replaces the file at the end. Loading fails silently, while a
 * failed update is logged.
 */
#include "shell/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "engine/log.h"
#include "files/file_bytes.h"
#include "model/settings.h"
#include "shell/profile_text.h"

namespace {
constexpr char kSection[] = "Options";
constexpr char kKey[] = "General";

void SayNotSaved(const QByteArray& path, FileFailure why) {
  qlog::Printf(qlog::Level::Error, "réglages", "les réglages ne sont pas enregistrés dans « %s » : %s.",
               path.constData(), FileFailureText(why));
}
}  // namespace

QString SettingsFilePath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored like an unset one, so the location does not depend on
  // the working directory.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/quorla/quorla.ini");
}

int LoadSettings(Settings& settings, const QString& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(QFile::encodeName(path).constData(), bytes, nullptr, kLargestSettingsFile)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto value = GetProfileValue(text, kSection, kKey);
  if (!value) return 0;
  // The record is the struct's raw memory, so a change in its size makes stored records fail the
  // length check.
  return DecodeProfileStruct(*value, &settings, sizeof(Settings));
}

int SaveSettings(const Settings& settings, const QString& path) {
  return UpdateProfileFile(path, {{kSection, kKey, EncodeProfileStruct(&settings, sizeof(Settings))}});
}

int UpdateProfileFile(const QString& path, const std::vector<ProfileEntry>& entries) {
  const QByteArray name = QFile::encodeName(path);
  std::vector<uint8_t> bytes;
  FileFailure why = FileFailure::None;
  // A missing file is let through, so the first save can create it.
  if (!ReadFileBytes(name.constData(), bytes, &why, kLargestSettingsFile) && why != FileFailure::FileMissing) {
    // Writing now would lose what could not be read.
    SayNotSaved(name, why);
    return 0;
  }
  std::string text(bytes.begin(), bytes.end());
  for (const ProfileEntry& entry : entries) text = SetProfileValue(text, entry.section, entry.key, entry.value);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    SayNotSaved(name, FileFailure::FolderMissing);
    return 0;
  }
  ReplacingFileWriter writer;
  // The order of the tests matters: nothing is written unless Open succeeded, and Commit runs only
  // after a full write.
  if (!writer.Open(name.constData()) || std::fwrite(text.data(), 1, text.size(), writer.File()) != text.size() ||
      !writer.Commit()) {
    SayNotSaved(name, writer.Failure());
    return 0;
  }
  return 1;
}
