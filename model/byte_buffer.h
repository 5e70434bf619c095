#pragma once
#include <cstdint>

// Growable byte array into which events encode their Standard MIDI File bytes.
// Starts empty (no allocation); the first append allocates 100 bytes, each later
// overflow grows the array by 100 bytes.
class ByteBuffer {
public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Stores the low 8 bits of `value`. Returns 1, or 0 when the array could not grow
  // (the byte is dropped and the contents so far are kept).
  bool Append(int value);
  // Forgets the contents and frees the array.
  void Release();

  uint8_t* data = nullptr;  // owned; null until the first byte
  int32_t length = 0;       // bytes used
  int32_t capacity = 0;     // bytes allocated
};
