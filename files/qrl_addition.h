#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/byte_reader.h"

class CSong;

// The addition of the native song file: what the fixed layout cannot hold, written after the
// last sequence, where a reader of the fixed layout stops. A song holding none of it writes
// no addition at all, so its file is byte for byte the fixed layout.
//
//   addition := "QUORLA+ "  size(LE32)  chunk*     (the chunks fill `size` bytes)
//   chunk    := tag[4]  length(LE32)  payload[length]
//
// Tags are four ASCII bytes. Bytes after the sequences that do not begin with the marker are
// ignored, as the fixed layout's reader ignores them, and so are bytes after the addition. A
// marker cut short or an addition shorter than its size is a truncated file. A reader skips chunks whose tag it does
// not know and the bytes at the end of a payload that its chunk reader did not read (room for
// a later writer to add fields at the end). A length past the end of the file, or a payload
// its reader refuses, makes the file damaged. Payload words are little-endian 32-bit words,
// as in the rest of the file; chunks refer to sequences by their position in the file's
// sequence list (0 is the first). Documented further in files/qrl_addition.md.

// The bytes a chunk kind's writer appends to.
class QrlChunkOut {
public:
  void Word(int32_t value);
  void Bytes(const void* data, size_t count);
  // A length word, then the bytes.
  void Text(const char* text, size_t count);
  bool Empty() const { return bytes_.empty(); }
  const std::vector<uint8_t>& Data() const { return bytes_; }

private:
  std::vector<uint8_t> bytes_;
};

// Reading helpers over a chunk's payload (a ByteReader bounded by the payload).
// A count word that the rest of the payload can hold at `recordBytes` bytes per record.
bool ReadChunkCount(ByteReader& in, size_t recordBytes, int32_t* count);
// A length word and that many bytes, at most `capacity` of them (the rest of a longer text is
// skipped); `*length` gets the number of bytes stored.
bool ReadChunkText(ByteReader& in, char* out, size_t capacity, int32_t* length);
// The sequence at `index` in the song's list, null when there is none.
class CSequence;
CSequence* SequenceAtIndex(CSong& song, int32_t index);

// One kind of chunk. `save` appends the payload for the song and appends nothing when the song
// holds nothing of the kind (no chunk is written then); false when it failed. `load` reads one
// payload into a song whose fixed layout has been loaded; false for a damaged payload.
struct QrlChunkKind {
  char tag[5];
  bool (*save)(const CSong& song, QrlChunkOut& out);
  bool (*load)(CSong& song, ByteReader& payload);
};

// The kinds the song file holds, in the order their chunks are written.
const QrlChunkKind* QrlChunkKinds(size_t* count);

// The addition for the song under the given kinds: empty when no kind wrote anything.
bool BuildQrlAddition(const CSong& song, const QrlChunkKind* kinds, size_t count, std::vector<uint8_t>& out);
// Reads an addition (everything after the last sequence) under the given kinds. True when there
// is none or it was read; false when it is damaged.
bool LoadQrlAddition(CSong& song, ByteReader& in, const QrlChunkKind* kinds, size_t count);

constexpr char kQrlAdditionMarker[9] = "QUORLA+ ";
