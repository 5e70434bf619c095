#pragma once
#include "files/qrl_addition.h"

// "LANE": the controller lanes the matrix editors show (CSong::controllerLanes), top to bottom.
// Written only when the song shows any. Payload: a count, then per lane its kind (0 controller,
// 1 pitch bend, 2 channel pressure, 3 key pressure, 4 programs) and its controller number
// (0–127; 0 for the other kinds). A kind or number out of range makes the file damaged.
bool SaveLaneChunk(const CSong& song, QrlChunkOut& out);
bool LoadLaneChunk(CSong& song, ByteReader& in);
