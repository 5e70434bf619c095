/*
 * Reads and writes the four sound keys. Loading takes the file into memory once and looks up each
 * key there; saving goes through UpdateProfileFile in two pairs, ports and choices, each naming
 * only its own keys.
 */
#include "ui/sound_settings.h"

#include <QFile>
#include <vector>

#include "files/file_bytes.h"
#include "files/profile_text.h"

SoundSettings LoadSoundSettings(const QString& path) {
  SoundSettings sound;
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(QFile::encodeName(path).constData(), bytes, nullptr, kLargestSettingsFile)) return sound;
  // The view points into bytes without copying, so bytes must outlive the lookups below.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A key not found leaves its field empty.
  auto read = [&](const char* key, std::string& value) {
    if (auto found = GetProfileValue(text, kSoundSection, key)) value = *found;
  };
  read("OutputPort", sound.outputPort);
  read("InputPort", sound.inputPort);
  read("SoundFont", sound.soundFont);
  read("AudioDriver", sound.audioDriver);
  return sound;
}

int SavePortNames(const std::string& outputPort, const std::string& inputPort, const QString& path) {
  return UpdateProfileFile(path, {{kSoundSection, "OutputPort", outputPort}, {kSoundSection, "InputPort", inputPort}});
}

int SaveSoundChoices(const std::string& soundFont, const std::string& audioDriver, const QString& path) {
  return UpdateProfileFile(path, {{kSoundSection, "SoundFont", soundFont}, {kSoundSection, "AudioDriver", audioDriver}});
}
