/*
 * Picks each synthesizer option from its sources in order of precedence, then filters the driver,
 * so the result holds either an accepted driver name or an empty one.
 */
#include "engine/synth_options.h"

#include <cstdlib>

BuiltinSynthOptions ChooseSynthOptions(const std::string& commandLineSoundFont, const std::string& commandLineDriver,
                                       const std::string& settingsSoundFont, const std::string& settingsDriver) {
  BuiltinSynthOptions options;
  const char* variable = std::getenv(kSoundFontVariable);
  if (!commandLineSoundFont.empty()) options.soundFont = commandLineSoundFont;
  else if (variable && (variable[0] != 0)) options.soundFont = variable;
  else options.soundFont = settingsSoundFont;
  options.audioDriver = !commandLineDriver.empty() ? commandLineDriver : settingsDriver;
  // The check follows the choice, so an unknown driver on the command line ends up empty and does
  // not fall back to the settings.
  if (!IsKnownAudioDriver(options.audioDriver)) options.audioDriver.clear();
  return options;
}

bool IsKnownAudioDriver(const std::string& name) { return name == "pulseaudio" || name == "alsa" || name == "jack"; }
