#pragma once
#include "files/qrl_addition.h"

// "RVEL": the release velocities of the notes whose note-off had one (an imported file's
// note-offs with a velocity). Payload: a count, then per note, in list order, its sequence's
// index in the sequence list, its index in that sequence's event list and its release velocity
// (1–127).
bool SaveReleaseVelocityChunk(const CSong& song, QrlChunkOut& out);
bool LoadReleaseVelocityChunk(CSong& song, ByteReader& in);
