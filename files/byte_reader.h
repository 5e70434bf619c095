#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// A bounds-checked cursor over bytes held in memory. Every read either succeeds whole or
// fails without moving and without touching memory past the end; the file readers stop at
// the first failure.
class ByteReader {
public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  const uint8_t* Here() const { return data_ + pos_; }

  bool Skip(size_t count) {
    if (count > Remaining()) return false;
    pos_ += count;
    return true;
  }
  bool ReadBytes(void* out, size_t count) {
    if (count > Remaining()) return false;
    if (count != 0u) std::memcpy(out, data_ + pos_, count);
    pos_ += count;
    return true;
  }
  bool ReadU8(uint8_t* out) {
    if (Remaining() < 1) return false;
    *out = data_[pos_++];
    return true;
  }
  // Little-endian 32-bit two's-complement word (the native song file).
  bool ReadLe32(int32_t* out) {
    if (Remaining() < 4) return false;
    const uint8_t* p = data_ + pos_;
    *out = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    pos_ += 4;
    return true;
  }
  // Big-endian numbers (Standard MIDI Files).
  bool ReadBe16(uint16_t* out) {
    if (Remaining() < 2) return false;
    const uint8_t* p = data_ + pos_;
    *out = static_cast<uint16_t>(p[0] << 8 | p[1]);
    pos_ += 2;
    return true;
  }
  bool ReadBe32(uint32_t* out) {
    if (Remaining() < 4) return false;
    const uint8_t* p = data_ + pos_;
    *out = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    pos_ += 4;
    return true;
  }

private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};
