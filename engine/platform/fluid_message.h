#pragma once
// One packed short message applied to a FluidSynth instance: what the built-in synthesizer and
// the offline renderer both do with every message they are given.
#include <fluidsynth.h>

#include <cstdint>

#include "model/midi_status.h"

inline void ApplyToFluidSynth(fluid_synth_t* synth, uint32_t message) {
  const int status = static_cast<int>(message & 0xF0);
  const int channel = static_cast<int>(message & 0x0F);
  const int d1 = static_cast<int>((message >> 8) & 0x7F);
  const int d2 = static_cast<int>((message >> 16) & 0x7F);
  switch (status) {
    case kStatusNoteOff: fluid_synth_noteoff(synth, channel, d1); break;
    case kStatusNote:
      if (d2 == 0) fluid_synth_noteoff(synth, channel, d1);
      else fluid_synth_noteon(synth, channel, d1, d2);
      break;
    case kStatusKeyPressure: fluid_synth_key_pressure(synth, channel, d1, d2); break;
    case kStatusControlChange: fluid_synth_cc(synth, channel, d1, d2); break;
    case kStatusProgramChange: fluid_synth_program_change(synth, channel, d1); break;
    case kStatusChannelPressure: fluid_synth_channel_pressure(synth, channel, d1); break;
    case kStatusPitchBend: fluid_synth_pitch_bend(synth, channel, d1 | (d2 << 7)); break;
    default: break;  // system messages mean nothing to the synthesizer
  }
}
