#pragma once
#include "files/qrl_addition.h"

// "OUTP": the MIDI output each track plays through when it is not the devices dialog's. Payload:
// a count, then per track (rising) its number (0-15) and its port's name as a text, the bytes
// the system names the port by (UTF-8).
bool SaveTrackOutputsChunk(const CSong& song, QrlChunkOut& out);
bool LoadTrackOutputsChunk(CSong& song, ByteReader& in);
