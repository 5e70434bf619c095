#pragma once

// Constant General MIDI instrument and controller names, 128 entries of 32 bytes each.
// The event list reads the first pair; the song copies the second instrument table at reset.
extern const char kInstrumentNames[128][32];
extern const char kControllerNames[128][32];
extern const char kSongInstrumentNames[128][32];
extern const char kSongControllerNames[128][32];

// The entry for `number`, or an empty text when it lies outside 0–127.
const char* InstrumentName(int number);
const char* ControllerName(int number);

// Default program of each track in a new song.
extern const int kDefaultTrackPrograms[16];
