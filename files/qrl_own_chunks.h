#pragma once
#include "files/qrl_addition.h"

// "OWNC": the sequences exported as chunks of their own (an imported file's several named
// tracks on one channel). Payload: a count, then the sequences' indexes in the sequence list,
// rising.
int SaveOwnChunks(const CSong& song, QrlChunkOut& out);
int LoadOwnChunks(CSong& song, ByteReader& in);
