/*
 * Keeps bytes in one owned heap array that is replaced by a larger copy when full.
 */
#include "model/byte_buffer.h"

#include <cstring>
#include <new>

namespace {
constexpr int kGrowth = 100;
}

ByteBuffer::~ByteBuffer() { Release(); }

void ByteBuffer::Release() {
  delete[] data;
  data = nullptr;
  length = 0;
  capacity = 0;
}

bool ByteBuffer::Append(int value) {
  if (data == nullptr || length >= capacity) {
    const int32_t grown = (data == nullptr ? 0 : capacity) + kGrowth;
    uint8_t* bigger = new (std::nothrow) uint8_t[grown];
    if (bigger == nullptr) return false;
    if (data != nullptr && length > 0) std::memcpy(bigger, data, static_cast<size_t>(length));
    // Freed only after the copy, so a failed allocation above leaves the old array untouched;
    // deleting null does nothing.
    delete[] data;
    data = bigger;
    capacity = grown;
    if (length > capacity) length = 0;
  }
  data[length++] = static_cast<uint8_t>(value & 0xFF);
  return true;
}
