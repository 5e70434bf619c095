/*
 * Stores the tracks' non-empty names, each after its track number; a song without names writes
 * nothing. Tracks the chunk does not mention keep the name they had.
 */
#include "files/qrl_track_name_chunk.h"

#include <string>

#include "model/song.h"
#include "model/track_names.h"

bool SaveTrackNameChunk(const CSong& song, QrlChunkOut& out) {
  int32_t count = 0;
  for (int t = 0; t < kTrackCount; ++t) count += static_cast<int>(!song.GetTrackName(t).empty());
  if (count == 0) return true;
  out.Word(count);
  for (int t = 0; t < kTrackCount; ++t) {
    const std::string& name = song.GetTrackName(t);
    if (name.empty()) continue;
    out.Word(t);
    out.Text(name.data(), name.size());
  }
  return true;
}

bool LoadTrackNameChunk(CSong& song, ByteReader& in) {
  int32_t count = 0;
  if (!ReadChunkCount(in, 8, &count)) return false;
  int32_t previous = -1;
  for (int32_t i = 0; i < count; ++i) {
    int32_t track = 0, length = 0;
    char name[kMaxTrackNameLength];
    // With `previous` at -1 to begin with, this one test also refuses negative numbers.
    if (!in.ReadLe32(&track) || track <= previous || track >= kTrackCount) return false;
    if (!ReadChunkText(in, name, sizeof name, &length)) return false;
    // The string is built from the length read, so the buffer needs no terminating zero.
    song.SetTrackName(track, std::string(name, static_cast<size_t>(length)));
    previous = track;
  }
  return true;
}
