#pragma once

// Whether an output can make sound, and if not what is missing. Only the built-in synthesizer
// can lack something of its own; a port of the system either opens or does not.
enum class SoundProblem {
  None,           // it sounds
  Pending,        // still loading its soundfont or opening its audio output
  NoSoundFont,    // no General MIDI soundfont could be loaded
  NoAudioServer,  // no audio output opened, or the audio server went away
};
