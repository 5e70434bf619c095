#pragma once
#include "files/qrl_addition.h"

// "OWNC": the sequences exported as chunks of their own (an imported file's several named
// tracks on one channel). Payload: a count, then the sequences' indexes in the sequence list,
// rising.
bool SaveOwnChunks(const CSong& song, QrlChunkOut& out);
bool LoadOwnChunks(CSong& song, ByteReader& in);
