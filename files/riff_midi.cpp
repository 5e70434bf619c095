/*
 * Walks the chunks after the twelve-byte RIFF header to the first "data" chunk and reports its
 * place in the caller's buffer, copying nothing.
 */
#include "files/riff_midi.h"

#include <cstring>

#include "files/byte_reader.h"

namespace {
bool ReadLe32Unsigned(ByteReader& reader, uint32_t* out) {
  int32_t value = 0;
  if (!reader.ReadLe32(&value)) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}
}  // namespace

bool FindRiffMidiData(const uint8_t* data, size_t size, size_t* offset, size_t* length) {
  if (!data) return false;
  ByteReader reader(data, size);
  char tag[4];
  uint32_t formLength = 0;
  if (!reader.ReadBytes(tag, 4) || std::memcmp(tag, "RIFF", 4) != 0) return false;
  if (!ReadLe32Unsigned(reader, &formLength) || !reader.ReadBytes(tag, 4) || std::memcmp(tag, "RMID", 4) != 0) {
    return false;
  }
  // Writers disagree on whether the form length counts its padding: trust the bytes present.
  while (reader.Remaining() >= 8) {
    uint32_t chunkLength = 0;
    // The loop condition leaves eight bytes for these two reads, so their results go unchecked.
    reader.ReadBytes(tag, 4);
    ReadLe32Unsigned(reader, &chunkLength);
    // Tested before the tag, so an oversized chunk of any kind ends the search.
    if (chunkLength > reader.Remaining()) return false;
    if (std::memcmp(tag, "data", 4) == 0) {
      *offset = reader.Position();
      *length = chunkLength;
      return true;
    }
    // Chunks are padded to an even length.
    reader.Skip(chunkLength);
    // A 5-byte chunk advances 6 bytes, unless the data ends before the pad byte.
    if (((chunkLength % 2) != 0u) && (reader.Remaining() != 0u)) reader.Skip(1);
  }
  return false;
}
