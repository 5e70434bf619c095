#pragma once
#include "files/qrl_addition.h"

// "IMST": what the tracks an import into a new song made start with at tick 0, which an export
// leaves out as the file did (CSong::importedStart). Payload: a count, then per track, rising,
// its number and its program, volume and pan values (−1 for none).
int SaveImportedStartChunk(const CSong& song, QrlChunkOut& out);
int LoadImportedStartChunk(CSong& song, ByteReader& in);
