#pragma once
#include "files/qrl_addition.h"

// "SYSX": the system-exclusive messages kept from a file, in list order. Payload: a count, then
// per message its track, tick and kind (0xF0 or 0xF7) as words and its bytes after the kind as a
// text (length word, bytes).
bool SaveSysExChunk(const CSong& song, QrlChunkOut& out);
bool LoadSysExChunk(CSong& song, ByteReader& in);
