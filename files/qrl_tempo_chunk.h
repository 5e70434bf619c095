#pragma once
#include "files/qrl_addition.h"

// "TMPO": the tempo points whose tempo is exact rather than a whole BPM (the fixed layout
// holds the nearest whole BPM). Payload: a count, then per point its index in the tempo list
// and its microseconds per quarter note.
bool SaveExactTempoChunk(const CSong& song, QrlChunkOut& out);
bool LoadExactTempoChunk(CSong& song, ByteReader& in);
