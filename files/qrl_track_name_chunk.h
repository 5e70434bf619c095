#pragma once
#include "files/qrl_addition.h"

// "TNAM": the tracks' own names (CSong::GetTrackName), written when any track has one. Payload:
// a count, then per named track its number (0–15, rising) and its name as a text. A number out
// of range or not rising is damage; a name longer than a track name holds is cut.
bool SaveTrackNameChunk(const CSong& song, QrlChunkOut& out);
bool LoadTrackNameChunk(CSong& song, ByteReader& in);
