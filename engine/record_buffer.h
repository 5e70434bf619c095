#pragma once
#include <cstdint>
#include <mutex>

// One input message of a take, stamped with the position at which it arrived.
struct RecordedMessage {
  int32_t tick;
  uint32_t message;
};

// The messages of the running take, in arrival order. The input thread appends while the
// interface or timer thread opens and closes the take; a short mutex keeps them apart, and a
// message offered after Close is refused, so nothing slips into the buffer once the take ended.
class RecordBuffer {
public:
  RecordBuffer() = default;
  ~RecordBuffer();
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  // Empties the buffer and starts accepting messages.
  void Open();
  // Stops accepting messages; what was recorded stays until Free.
  void Close();
  // Appends a message while open; grows by 100. 0 when refused (closed, or out of memory).
  bool Append(int32_t tick, uint32_t message);
  // The recorded messages; valid until the next Open or Free. Call only while closed.
  const RecordedMessage* Entries() const { return entries; }
  int32_t Count() const;
  void Free();

private:
  mutable std::mutex mutex;
  bool accepting = false;
  RecordedMessage* entries = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};
