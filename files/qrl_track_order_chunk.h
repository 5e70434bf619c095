#pragma once
#include "files/qrl_addition.h"

// "ORDR": the order of the tracks' chunks in a format 1 export (CSong::exportTrackOrder), when it
// is other than 0–15. Payload: the 16 track numbers as words, each once.
bool SaveTrackOrderChunk(const CSong& song, QrlChunkOut& out);
bool LoadTrackOrderChunk(CSong& song, ByteReader& in);
