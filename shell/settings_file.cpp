#include "shell/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <optional>
#include <string>

#include "model/settings.h"
#include "model/transport_options.h"
#include "shell/profile_text.h"

namespace {
constexpr char kSection[] = "Options";
constexpr char kKey[] = "General";
constexpr qint64 kLargestFile = 1 << 20;  // a settings file is a few lines; refuse anything huge
constexpr char kCountInKey[] = "CountInBars";
constexpr char kMidiClockKey[] = "MidiClockOut";

std::string ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile) return {};
  return file.readAll().toStdString();
}
// A whole number of at most a few digits, or nothing.
std::optional<int> ReadSmallNumber(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->size() > 6) return std::nullopt;
  bool ok = false;
  const int number = QString::fromStdString(*value).toInt(&ok);
  return ok ? std::optional<int>(number) : std::nullopt;
}

int WriteWhole(const QString& path, const std::string& text) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return 0;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return 0;
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    file.cancelWriting();
    return 0;
  }
  return file.commit() ? 1 : 0;
}
}  // namespace

QString SettingsFilePath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/quorla/quorla.ini");
}

int LoadSettings(Settings& settings, const QString& path) {
  const auto value = GetProfileValue(ReadAll(path), kSection, kKey);
  if (!value) return 0;
  return DecodeProfileStruct(*value, &settings, sizeof(Settings));
}

int SaveSettings(const Settings& settings, const QString& path) {
  const std::string text = SetProfileValue(ReadAll(path), kSection, kKey,
                                           EncodeProfileStruct(&settings, sizeof(Settings)));
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return 0;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return 0;
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    file.cancelWriting();
    return 0;
  }
  return file.commit() ? 1 : 0;
}

int LoadTransportOptions(TransportOptions& options, const QString& path) {
  const std::string text = ReadAll(path);
  const auto countIn = ReadSmallNumber(GetProfileValue(text, kSection, kCountInKey));
  const auto clock = ReadSmallNumber(GetProfileValue(text, kSection, kMidiClockKey));
  if (countIn) options.countInBars = std::clamp(*countIn, 0, 2);
  if (clock) options.midiClockOut = *clock != 0 ? 1 : 0;
  return countIn && clock ? 1 : 0;
}

int SaveTransportOptions(const TransportOptions& options, const QString& path) {
  std::string text = SetProfileValue(ReadAll(path), kSection, kCountInKey, std::to_string(options.countInBars));
  text = SetProfileValue(text, kSection, kMidiClockKey, std::to_string(options.midiClockOut));
  return WriteWhole(path, text);
}
