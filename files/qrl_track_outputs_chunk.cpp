#include "files/qrl_track_outputs_chunk.h"

#include <string>

#include "model/song.h"

namespace {
// Longer than any port name a MIDI system gives (ALSA client and port, JACK's full names).
constexpr size_t kLongestName = 1024;
}  // namespace

bool SaveTrackOutputsChunk(const CSong& song, QrlChunkOut& out) {
  int32_t count = 0;
  for (int t = 0; t < 16; ++t) count += static_cast<int>(!song.GetTrackOutputName(t).empty());
  if (count == 0) return true;
  out.Word(count);
  for (int t = 0; t < 16; ++t) {
    const std::string& name = song.GetTrackOutputName(t);
    if (name.empty()) continue;
    out.Word(t);
    out.Text(name.data(), name.size());
  }
  return true;
}

bool LoadTrackOutputsChunk(CSong& song, ByteReader& in) {
  int32_t count = 0;
  // Each entry holds at least its track and its text's length.
  if (!ReadChunkCount(in, 8, &count)) return false;
  int32_t previous = -1;
  for (int32_t i = 0; i < count; ++i) {
    int32_t track = 0;
    if (!in.ReadLe32(&track) || track <= previous || track > 15) return false;
    previous = track;
    char name[kLongestName];
    int32_t length = 0;
    if (!ReadChunkText(in, name, sizeof name, &length)) return false;
    song.SetTrackOutputName(track, std::string(name, static_cast<size_t>(length)));
  }
  return true;
}
