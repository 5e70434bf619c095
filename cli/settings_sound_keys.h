#pragma once
// The [Sound] keys of the program's settings file (SoundFont, AudioDriver) that quorla-cli
// honours as well, below its own options and QUORLA_SOUNDFONT.
#include <string>

struct SettingsSoundKeys {
  std::string soundFont;
  std::string audioDriver;
};

// From $XDG_CONFIG_HOME/quorla/quorla.ini (~/.config/quorla/quorla.ini); empty where the file
// or the key is missing.
SettingsSoundKeys ReadSettingsSoundKeys();
