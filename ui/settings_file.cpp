/*
 * Reads and writes program settings as keyed values in one text file under the user's
 * configuration folder. Loading takes the text, looks up each key and changes the caller's
 * structure only for what it finds, without reporting a failure. Both save functions go through
 * UpdateProfileFile, which rereads the file, changes the given keys in memory and replaces the
 * file in one step, logging the reason when it cannot. The settings record and the transport
 * options can therefore share a section without erasing each other.
 */
#include "ui/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/log.h"
#include "files/file_bytes.h"
#include "model/settings.h"
#include "model/transport_options.h"
#include "files/profile_text.h"

namespace {
constexpr char kSection[] = "Options";
constexpr char kKey[] = "General";
constexpr char kCountInKey[] = "CountInBars";
constexpr char kMidiClockKey[] = "MidiClockOut";

void SayNotSaved(const QByteArray& path, FileFailure why) {
  qlog::Printf(qlog::Level::Error, "réglages", "les réglages ne sont pas enregistrés dans « %s » : %s.",
               path.constData(), FileFailureText(why));
}
// A whole number of at most a few digits, or nothing.
std::optional<int> ReadSmallNumber(const std::optional<std::string>& value) {
  // Six characters at most, a sign included: "999999" passes, "1000000" gives nothing.
  if (!value || value->empty() || value->size() > 6) return std::nullopt;
  bool ok = false;
  const int number = QString::fromStdString(*value).toInt(&ok);
  return ok ? std::optional<int>(number) : std::nullopt;
}

// The file's text, or nothing when it cannot be read whole (see UpdateProfileFile).
std::string ReadSettingsText(const QString& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(QFile::encodeName(path).constData(), bytes, nullptr, kLargestSettingsFile)) return {};
  return std::string(bytes.begin(), bytes.end());
}
}  // namespace

QString SettingsFilePath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative path is ignored like an empty one, since it would make the file's place depend on
  // the working directory.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/quorla/quorla.ini");
}

int LoadSettings(Settings& settings, const QString& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(QFile::encodeName(path).constData(), bytes, nullptr, kLargestSettingsFile)) return 0;
  // A view into bytes, not a copy, so bytes must stay unchanged while text is in use.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto value = GetProfileValue(text, kSection, kKey);
  if (!value) return 0;
  return DecodeProfileStruct(*value, &settings, sizeof(Settings));
}

int SaveSettings(const Settings& settings, const QString& path) {
  // The record is handed over as raw memory of sizeof(Settings) bytes, so changing the structure's
  // layout changes what is stored.
  return UpdateProfileFile(path, {{kSection, kKey, EncodeProfileStruct(&settings, sizeof(Settings))}});
}

int UpdateProfileFile(const QString& path, const std::vector<ProfileEntry>& entries) {
  const QByteArray name = QFile::encodeName(path);
  std::vector<uint8_t> bytes;
  FileFailure why = FileFailure::None;
  // A missing file is no failure here: the text then starts empty and the file is created below.
  if (!ReadFileBytes(name.constData(), bytes, &why, kLargestSettingsFile) && why != FileFailure::FileMissing) {
    // Writing now would lose what could not be read.
    SayNotSaved(name, why);
    return 0;
  }
  std::string text(bytes.begin(), bytes.end());
  // Each entry is applied to the result of the one before, and nothing is written until all are
  // in, so they reach the file together.
  for (const ProfileEntry& entry : entries) text = SetProfileValue(text, entry.section, entry.key, entry.value);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    SayNotSaved(name, FileFailure::FolderMissing);
    return 0;
  }
  ReplacingFileWriter writer;
  // The order matters: a failed open or a short write ends the test before Commit, so incomplete
  // text never replaces the old file.
  if (!writer.Open(name.constData()) || std::fwrite(text.data(), 1, text.size(), writer.File()) != text.size() ||
      !writer.Commit()) {
    SayNotSaved(name, writer.Failure());
    return 0;
  }
  return 1;
}

int LoadTransportOptions(TransportOptions& options, const QString& path) {
  const std::string text = ReadSettingsText(path);
  const auto countIn = ReadSmallNumber(GetProfileValue(text, kSection, kCountInKey));
  const auto clock = ReadSmallNumber(GetProfileValue(text, kSection, kMidiClockKey));
  // A stored 7 becomes 2 and a stored -3 becomes 0.
  if (countIn) options.countInBars = std::clamp(*countIn, 0, 2);
  if (clock) options.midiClockOut = *clock != 0 ? 1 : 0;
  // Tests whether the values were found, not what they are: a stored 0 counts as read. When only
  // one key is readable its value is still applied, but the result is 0.
  return countIn && clock ? 1 : 0;
}

int SaveTransportOptions(const TransportOptions& options, const QString& path) {
  // Both keys go in one call, so the file is replaced once. Values are written as given; the range
  // is applied on loading.
  return UpdateProfileFile(path, {{kSection, kCountInKey, std::to_string(options.countInBars)},
                                  {kSection, kMidiClockKey, std::to_string(options.midiClockOut)}});
}
