#pragma once
#include "files/qrl_addition.h"

// "INFO": the information texts and the meta events kept from a file (the fixed layout holds
// none: a song loaded without this chunk has a new song's one text). Written only when the song
// holds other than that text. Payload: a count, then per event in list order its kind (meta
// type), tick, and its bytes as a text (length word, bytes).
bool SaveInfoChunk(const CSong& song, QrlChunkOut& out);
bool LoadInfoChunk(CSong& song, ByteReader& in);
