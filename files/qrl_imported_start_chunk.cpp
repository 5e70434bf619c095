/*
 * Stores what the tracks start with as five words per track: number, program, volume, pan and
 * played. The saver counts before it writes, because the count stands ahead of the records, and a
 * song with no values writes nothing. The loader checks a whole record before storing it, but
 * records stored before a damaged one stay in the song.
 */
#include "files/qrl_imported_start_chunk.h"

#include "model/song.h"

namespace {
// A negative value means none. `played` does not count here.
bool Any(const CSong::ImportedStart& start) { return start.program >= 0 || start.volume >= 0 || start.pan >= 0; }
bool IsValue(int32_t word) { return word >= -1 && word <= 127; }
}  // namespace

bool SaveImportedStartChunk(const CSong& song, QrlChunkOut& out) {
  int32_t count = 0;
  for (const CSong::ImportedStart& start : song.importedStart)
    if (Any(start)) ++count;
  if (count == 0) return true;
  out.Word(count);
  for (int t = 0; t < kTrackCount; ++t) {
    const CSong::ImportedStart& start = song.importedStart[t];
    if (!Any(start)) continue;
    out.Word(t);
    out.Word(start.program);
    out.Word(start.volume);
    out.Word(start.pan);
    out.Word(start.played);
  }
  return true;
}

bool LoadImportedStartChunk(CSong& song, ByteReader& in) {
  int32_t count = 0;
  if (!ReadChunkCount(in, 20, &count)) return false;
  int32_t previous = -1;
  for (int32_t i = 0; i < count; ++i) {
    int32_t track = 0, program = 0, volume = 0, pan = 0, played = 0;
    if (!in.ReadLe32(&track) || !in.ReadLe32(&program) || !in.ReadLe32(&volume) || !in.ReadLe32(&pan) ||
        !in.ReadLe32(&played))
      return false;
    // Starting `previous` at -1 lets track 0 pass and refuses negative numbers and repeats.
    if (track <= previous || track >= kTrackCount || !IsValue(program) || !IsValue(volume) || !IsValue(pan))
      return false;
    if (played != 0 && played != 1) return false;
    song.importedStart[track] = {static_cast<int8_t>(program), static_cast<int8_t>(volume), static_cast<int8_t>(pan),
                                 static_cast<int8_t>(played)};
    previous = track;
  }
  return true;
}
