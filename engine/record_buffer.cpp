/*
 * Keeps one growable array of messages behind a mutex: Open discards the old array and lets Append
 * in, Close refuses further messages but leaves the data readable, and Free drops the data as
 * well.
 */
#include "engine/record_buffer.h"

#include <cstdlib>

namespace {
constexpr int32_t kGrowBy = 100;
}

RecordBuffer::~RecordBuffer() { Free(); }

void RecordBuffer::Open() {
  std::lock_guard<std::mutex> lock(mutex);
  std::free(entries);
  entries = nullptr;
  capacity = count = 0;
  accepting = true;
}

void RecordBuffer::Close() {
  std::lock_guard<std::mutex> lock(mutex);
  accepting = false;
}

bool RecordBuffer::Append(int32_t tick, uint32_t message) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!accepting) return false;
  if (count == capacity) {
    // realloc leaves the old block valid when it fails, so entries changes only after the null
    // check. The 101st message grows the array from 100 to 200.
    void* grown = std::realloc(entries, static_cast<size_t>(capacity + kGrowBy) * sizeof(RecordedMessage));
    if (!grown) return false;  // dropped; the take keeps what it has
    entries = static_cast<RecordedMessage*>(grown);
    capacity += kGrowBy;
  }
  entries[count++] = RecordedMessage{tick, message};
  return true;
}

int32_t RecordBuffer::Count() const {
  std::lock_guard<std::mutex> lock(mutex);
  return count;
}

void RecordBuffer::Free() {
  std::lock_guard<std::mutex> lock(mutex);
  std::free(entries);
  entries = nullptr;
  capacity = count = 0;
  accepting = false;
}
