#pragma once
#include <cstdint>

// Transport choices kept in the settings file beside the settings record, each under its own
// key: they came after the record's layout was fixed.
struct TransportOptions {
  int32_t countInBars = 0;   // bars of metronome before a take starts: 0, 1 or 2
  int32_t midiClockOut = 0;  // 1: the output also gets MIDI clock, start, stop and song position
};
