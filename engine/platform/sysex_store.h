#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "model/midi_status.h"

// System-exclusive messages handed through a queue of packed short messages: each stored message
// gets a marker in place of a short message (status byte 0xF0, the message's number above it),
// which the receiving side, on another thread (a process or audio callback), turns back into the
// bytes without waiting or allocating. A message once stored stays until the store is destroyed;
// the same bytes stored again get the same marker, so a loop that plays them again adds nothing.
class SysExStore {
public:
  static constexpr uint32_t kStatus = kStatusSysEx;
  static constexpr size_t kCapacity = 4096;

  static bool IsMarker(uint32_t message) { return (message & 0xFF) == kStatus; }

  // The marker of `size` bytes (the whole message, F0 … F7 or an escape's bytes); 0 when the
  // store is full or the message empty. Callers on several threads are serialised here.
  uint32_t Put(const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0) return 0;
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<uint8_t> key(bytes, bytes + size);
    const auto found = numbers.find(key);
    if (found != numbers.end()) return kStatus | (found->second << 8);
    const size_t n = count.load(std::memory_order_relaxed);
    if (n >= kCapacity) return 0;
    stored[n] = std::make_unique<const std::vector<uint8_t>>(key);
    numbers.emplace(std::move(key), static_cast<uint32_t>(n));
    count.store(n + 1, std::memory_order_release);
    return kStatus | (static_cast<uint32_t>(n) << 8);
  }

  // The bytes of a marker, null for anything else. Any thread; never waits.
  const std::vector<uint8_t>* Get(uint32_t message) const {
    if (!IsMarker(message)) return nullptr;
    const size_t n = message >> 8;
    return n < count.load(std::memory_order_acquire) ? stored[n].get() : nullptr;
  }

private:
  std::mutex mutex;
  std::map<std::vector<uint8_t>, uint32_t> numbers;  // under the mutex
  std::unique_ptr<const std::vector<uint8_t>> stored[kCapacity];
  std::atomic<size_t> count{0};
};
