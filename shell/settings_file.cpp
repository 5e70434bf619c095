#include "shell/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "model/settings.h"
#include "shell/profile_text.h"

namespace {
constexpr char kSection[] = "Options";
constexpr char kKey[] = "General";
constexpr qint64 kLargestFile = 1 << 20;  // a settings file is a few lines; refuse anything huge

std::string ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile) return {};
  return file.readAll().toStdString();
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
