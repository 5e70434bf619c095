#pragma once
#include "files/qrl_addition.h"

// "IMST": what the tracks start with at tick 0 after an import into a new song, which an export
// leaves out as the file did (CSong::importedStart). Payload: a count, then per track, rising,
// its number, its program, volume and pan values (−1 for none), and 1 when the file played on
// it, else 0.
bool SaveImportedStartChunk(const CSong& song, QrlChunkOut& out);
bool LoadImportedStartChunk(CSong& song, ByteReader& in);
