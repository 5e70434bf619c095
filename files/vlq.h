#pragma once
#include <cstddef>
#include <cstdint>

// Variable-length quantities of Standard MIDI Files: seven bits per byte, most significant
// group first, bit 7 set on every byte but the last. Shared by the reader and the writer.
namespace vlq {

// The longest quantity a file may hold: four bytes, 28 bits.
constexpr int kMaxBytes = 4;
constexpr uint32_t kMaxValue = 0x0FFFFFFF;

// Reads one quantity from data[*pos] onwards, never past end. Answers true and advances *pos,
// or false (leaving *pos alone) when the quantity runs past end or is longer than four bytes.
inline bool Read(const uint8_t* data, size_t end, size_t* pos, uint32_t* value) {
  uint32_t result = 0;
  size_t p = *pos;
  for (int i = 0; i < kMaxBytes; ++i) {
    if (p >= end) return false;
    const uint8_t b = data[p++];
    result = (result << 7) | (b & 0x7Fu);
    if ((b & 0x80u) == 0) {
      *pos = p;
      *value = result;
      return true;
    }
  }
  return false;
}

// Number of bytes Encode writes for value (values above kMaxValue are cut to 28 bits).
inline int EncodedSize(uint32_t value) {
  value &= kMaxValue;
  int n = 1;
  while (value >= 0x80u) {
    value >>= 7;
    ++n;
  }
  return n;
}

// Writes value (cut to 28 bits) into out, which holds at least four bytes; answers the count.
inline int Encode(uint32_t value, uint8_t* out) {
  value &= kMaxValue;
  const int n = EncodedSize(value);
  for (int i = n - 1; i >= 0; --i) {
    out[i] = static_cast<uint8_t>((value & 0x7Fu) | (i == n - 1 ? 0u : 0x80u));
    value >>= 7;
  }
  return n;
}

}  // namespace vlq
