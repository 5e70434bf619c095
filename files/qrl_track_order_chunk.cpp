/*
 * Stores the export order as one word per track with no count, and writes nothing when each track
 * stands at its own number.
 */
#include "files/qrl_track_order_chunk.h"

#include "model/song.h"

bool SaveTrackOrderChunk(const CSong& song, QrlChunkOut& out) {
  bool identity = true;
  for (int t = 0; t < kTrackCount; ++t) identity = identity && song.exportTrackOrder[t] == t;
  if (identity) return true;
  for (int8_t t : song.exportTrackOrder) out.Word(t);
  return true;
}

bool LoadTrackOrderChunk(CSong& song, ByteReader& in) {
  int8_t order[kTrackCount];
  bool seen[kTrackCount] = {};
  for (int8_t& t : order) {
    int32_t word = 0;
    if (!in.ReadLe32(&word) || word < 0 || word >= kTrackCount || seen[word]) return false;  // each track once
    seen[word] = true;
    t = static_cast<int8_t>(word);
  }
  // Copied after all words passed, so a refused order leaves the song's as it was.
  for (int t = 0; t < kTrackCount; ++t) song.exportTrackOrder[t] = order[t];
  return true;
}
