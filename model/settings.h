#pragma once
#include <cstdint>

// Machine-wide choices kept in the settings file: sixteen int32 in this order (64 bytes).
// The song copies metronomeDefaults at Reset; the engine reads the device and recording fields.
struct Settings {
  int32_t outputDevice;  // -1: the built-in synthesizer
  int32_t inputDevice;
  int32_t keepInputChannels;  // 1: demix by incoming channel, 0: record to the selected track
  int32_t metronomeWhileRecording;
  int32_t mergeRecording;
  int32_t quantizeOn;
  int32_t quantizeDivision;  // 0..6: whole note / 2^n, 7: off
  int32_t
      inputFilter;  // 1 notes, 2 key pressure, 4 controllers, 8 program, 16 channel pressure, 32 pitch bend, 64 SysEx
  int32_t metronomeDefaults[8];  // a MetronomeSettings block in its word order
};
static_assert(sizeof(Settings) == 64, "the settings record is 64 bytes");

// The defaults a first start runs with.
inline void SetDefaultSettings(Settings& s) { s = Settings{-1, 0, 1, 0, 0, 0, 7, 63, {1, 1, 40, 37, 9, 9, 110, 100}}; }
