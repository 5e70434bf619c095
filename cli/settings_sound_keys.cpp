/*
 * Finds the settings file through the environment and reads its two sound keys, leaving a key
 * empty when the file or the key cannot be read.
 */
#include "cli/settings_sound_keys.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "files/file_bytes.h"
#include "files/profile_text.h"

namespace {

std::string SettingsFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, and HOME is used instead.
  if (config && config[0] == '/') return std::string(config) + "/quorla/quorla.ini";
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) return {};
  return std::string(home) + "/.config/quorla/quorla.ini";
}

}  // namespace

SettingsSoundKeys ReadSettingsSoundKeys() {
  SettingsSoundKeys keys;
  const std::string path = SettingsFile();
  std::vector<uint8_t> bytes;
  // The program reads no larger settings file either.
  if (path.empty() || !ReadFileBytes(path.c_str(), bytes, nullptr, size_t(16) << 20)) return keys;
  // A view into bytes, not a copy: bytes must stay alive and unchanged while the keys are read.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto value = GetProfileValue(text, "Sound", "SoundFont")) keys.soundFont = *value;
  if (auto value = GetProfileValue(text, "Sound", "AudioDriver")) keys.audioDriver = *value;
  return keys;
}
