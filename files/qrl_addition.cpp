/*
 * Builds and reads the tagged chunks that follow the fixed layout of a song file. Saving asks each
 * kind in the table for a payload, frames those that are not empty and fills in the total size
 * last. Loading checks the marker, then hands each payload, in file order, to the kind with the
 * same tag. Every payload gets a reader of its own, so a chunk's loader cannot read into its
 * neighbour.
 */
#include "files/qrl_addition.h"

#include <cstring>

#include "files/qrl_imported_start_chunk.h"
#include "files/qrl_info_chunk.h"
#include "files/qrl_lane_chunk.h"
#include "files/qrl_own_chunks.h"
#include "files/qrl_release_velocity_chunk.h"
#include "files/qrl_sysex_chunk.h"
#include "files/qrl_tempo_chunk.h"
#include "files/qrl_track_name_chunk.h"
#include "files/qrl_track_order_chunk.h"
#include "files/qrl_track_outputs_chunk.h"
#include "model/song.h"

void QrlChunkOut::Word(int32_t value) {
  // Shifting an unsigned copy gives the two's complement bytes for negative values too: -2 becomes
  // FE FF FF FF.
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  bytes_.insert(bytes_.end(), b, b + 4);
}

void QrlChunkOut::Bytes(const void* data, size_t count) {
  // Lets an empty block come with a null pointer.
  if (count == 0u) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + count);
}

void QrlChunkOut::Text(const char* text, size_t count) {
  Word(static_cast<int32_t>(count));
  Bytes(text, count);
}

bool ReadChunkCount(ByteReader& in, size_t recordBytes, int32_t* count) {
  if (!in.ReadLe32(count) || *count < 0) return false;
  // Dividing avoids the overflow that count * recordBytes could meet. With 20 bytes left and
  // records of 8, a count of 2 passes and 3 is refused. A record size of 0 is taken as 1.
  return static_cast<size_t>(*count) <= in.Remaining() / (recordBytes != 0u ? recordBytes : 1);
}

bool ReadChunkText(ByteReader& in, char* out, size_t capacity, int32_t* length) {
  int32_t count = 0;
  if (!in.ReadLe32(&count) || count < 0 || static_cast<size_t>(count) > in.Remaining()) return false;
  // No terminator is added, so a caller wanting a C string must keep room for it outside capacity.
  // A length of 40 with capacity 32 stores 32 bytes and skips 8, leaving the reader at the next
  // field.
  const size_t kept = static_cast<size_t>(count) < capacity ? static_cast<size_t>(count) : capacity;
  if (!in.ReadBytes(out, kept) || !in.Skip(static_cast<size_t>(count) - kept)) return false;
  *length = static_cast<int32_t>(kept);
  return true;
}

// Walks the list from its head, so the cost grows with index; an index past the end gives null.
CSequence* SequenceAtIndex(CSong& song, int32_t index) {
  if (index < 0) return nullptr;
  CSequence* s = song.lists.sequenceHead;
  for (int32_t i = 0; s && i < index; ++i) s = s->next;
  return s;
}

// When this answers false, out may hold the chunks built so far and must not be used.
bool BuildQrlAddition(const CSong& song, const QrlChunkKind* kinds, size_t count, std::vector<uint8_t>& out) {
  out.clear();
  for (size_t k = 0; k < count; ++k) {
    QrlChunkOut chunk;
    if (!kinds[k].save(song, chunk)) return false;
    if (chunk.Empty()) continue;
    // Lengths are stored as signed words and the loader refuses negative ones, hence this limit.
    if (chunk.Data().size() > static_cast<size_t>(INT32_MAX)) return false;
    // The marker waits for the first payload, so that a song without any leaves out empty. The
    // four zeros hold the place of the size.
    if (out.empty()) out.insert(out.end(), {'Q', 'U', 'O', 'R', 'L', 'A', '+', ' ', 0, 0, 0, 0});
    out.insert(out.end(), kinds[k].tag, kinds[k].tag + 4);
    QrlChunkOut length;
    length.Word(static_cast<int32_t>(chunk.Data().size()));
    out.insert(out.end(), length.Data().begin(), length.Data().end());
    out.insert(out.end(), chunk.Data().begin(), chunk.Data().end());
  }
  if (out.empty()) return true;
  if (out.size() - 12 > static_cast<size_t>(INT32_MAX)) return false;
  const uint32_t size = static_cast<uint32_t>(out.size() - 12);
  // The size leaves out the 12 bytes of marker and size word. A single chunk with a 4-byte payload
  // makes 24 bytes in all and a size of 12, stored as 0C 00 00 00.
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(size >> (8 * i));
  return true;
}

bool LoadQrlAddition(CSong& song, ByteReader& in, const QrlChunkKind* kinds, size_t count) {
  const size_t compared = in.Remaining() < 8 ? in.Remaining() : 8;
  // Comparing only the bytes present tells a cut marker from foreign data: a lone "QUO" matches
  // and then fails at the skip below, while "QUX" is ignored.
  if (compared == 0 || std::memcmp(in.Here(), kQrlAdditionMarker, compared) != 0) return true;
  // A marker cut short, or an addition shorter than its size says, is a truncated file.
  int32_t size = 0;
  if (!in.Skip(8) || !in.ReadLe32(&size) || size < 0 || static_cast<size_t>(size) > in.Remaining()) return false;
  ByteReader chunks(in.Here(), static_cast<size_t>(size));
  in.Skip(static_cast<size_t>(size));
  while (chunks.Remaining() > 0) {
    char tag[4];
    int32_t length = 0;
    // One to seven bytes left over cannot hold a tag and length, so they fail the load.
    if (!chunks.ReadBytes(tag, 4) || !chunks.ReadLe32(&length)) return false;
    if (length < 0 || static_cast<size_t>(length) > chunks.Remaining()) return false;
    ByteReader payload(chunks.Here(), static_cast<size_t>(length));
    // Moves past the payload before it is read, so the next chunk is found however much the loader
    // consumes, or when no kind has the tag.
    chunks.Skip(static_cast<size_t>(length));
    for (size_t k = 0; k < count; ++k) {
      if (std::memcmp(kinds[k].tag, tag, 4) != 0) continue;
      if (!kinds[k].load(song, payload)) return false;
      break;
    }
  }
  return true;
}

const QrlChunkKind* QrlChunkKinds(size_t* count) {
  // Every kind the song file holds. A new kind adds one line here (its functions live in a file
  // of their own); a tag is never reused for another meaning.
  static const std::vector<QrlChunkKind> kinds = {
      {"TMPO", SaveExactTempoChunk, LoadExactTempoChunk},
      {"INFO", SaveInfoChunk, LoadInfoChunk},
      {"LANE", SaveLaneChunk, LoadLaneChunk},
      {"SYSX", SaveSysExChunk, LoadSysExChunk},
      {"OWNC", SaveOwnChunks, LoadOwnChunks},
      {"OUTP", SaveTrackOutputsChunk, LoadTrackOutputsChunk},
      {"ORDR", SaveTrackOrderChunk, LoadTrackOrderChunk},
      {"TNAM", SaveTrackNameChunk, LoadTrackNameChunk},
      {"RVEL", SaveReleaseVelocityChunk, LoadReleaseVelocityChunk},
      {"IMST", SaveImportedStartChunk, LoadImportedStartChunk},
  };
  *count = kinds.size();
  // The table is built on the first call and lives until the program ends, so callers may keep the
  // pointer and must not free it.
  return kinds.data();
}
