#pragma once
// RIFF MIDI files (.rmi): a Standard MIDI File carried in the "data" chunk of a RIFF form of
// type "RMID". The importer unwraps it before reading the MIDI data itself.
#include <cstddef>
#include <cstdint>

// When data is a RIFF "RMID" form with a "data" chunk that fits inside it, stores where the
// chunk's bytes start and how many there are, and answers true. Otherwise answers false and leaves
// offset and length alone (the bytes are then read as they are).
bool FindRiffMidiData(const uint8_t* data, size_t size, size_t* offset, size_t* length);
