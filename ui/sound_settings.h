#pragma once
// The sound keys of the settings file, beside the checksummed record, readable and editable by
// hand:
//   [Sound]
//   OutputPort=<the chosen MIDI output's name>
//   InputPort=<the chosen MIDI input's name>
//   SoundFont=<a .sf2 file for the built-in synthesizer>
//   AudioDriver=pulseaudio|alsa|jack
// Ports are written at the end of a run; the soundfont and the audio driver by the MIDI devices
// dialog's OK (an empty value: the system's soundfont, every driver in turn) or by hand.
#include <QString>
#include <string>

#include "ui/settings_file.h"

struct SoundSettings {
  std::string outputPort;
  std::string inputPort;
  std::string soundFont;
  std::string audioDriver;
};

inline constexpr char kSoundSection[] = "Sound";

// The keys found in the file; those missing (or a file that cannot be read) stay empty.
SoundSettings LoadSoundSettings(const QString& path = SettingsFilePath());

// Writes the soundfont and the audio driver, keeping every other line of the file. 1 when written.
int SaveSoundChoices(const std::string& soundFont, const std::string& audioDriver, const QString& path = SettingsFilePath());

// Writes the two port names, keeping every other line of the file. 1 when written.
int SavePortNames(const std::string& outputPort, const std::string& inputPort, const QString& path = SettingsFilePath());
