#pragma once
#include <string>

#include "engine/platform/builtin_synth.h"

// The variable that names a soundfont for the built-in synthesizer.
constexpr const char* kSoundFontVariable = "QUORLA_SOUNDFONT";

// The built-in synthesizer's soundfont and audio driver: the command line's, else (for the
// soundfont) the environment's QUORLA_SOUNDFONT, else the settings file's; what none names is
// left empty, so the synthesizer searches the system's soundfont and tries every driver.
BuiltinSynthOptions ChooseSynthOptions(const std::string& commandLineSoundFont, const std::string& commandLineDriver,
                                       const std::string& settingsSoundFont, const std::string& settingsDriver);

// 1 for an audio driver the synthesizer can be told to use: pulseaudio, alsa or jack.
bool IsKnownAudioDriver(const std::string& name);
