#pragma once

// MIDI status bytes, one set for the whole core. Channel statuses are given without their channel
// (add or OR the channel 0-15 into the low nibble); system statuses stand alone.
enum : int {
  // Channel messages.
  kStatusNoteOff = 0x80,
  kStatusNote = 0x90,  // note on; a note on with velocity 0 is a note off
  kStatusKeyPressure = 0xA0,
  kStatusControlChange = 0xB0,
  kStatusProgramChange = 0xC0,
  kStatusChannelPressure = 0xD0,
  kStatusPitchBend = 0xE0,
  // System common messages.
  kStatusSysEx = 0xF0,
  kStatusTimeCodeQuarterFrame = 0xF1,
  kStatusSongPosition = 0xF2,
  kStatusSongSelect = 0xF3,
  kStatusSysExEnd = 0xF7,  // ends a system-exclusive message; in a MIDI file it also opens an escape
  // System real-time messages.
  kStatusClock = 0xF8,
  kStatusStart = 0xFA,
  kStatusContinue = 0xFB,
  kStatusStop = 0xFC,
  kStatusActiveSensing = 0xFE,
  // In a MIDI file: a meta event (on the wire the same byte is a system reset).
  kStatusMeta = 0xFF,
};
