#pragma once
#include <atomic>
#include <cstdint>

// Words of the song that the playback thread reads while the interface thread writes
// them (mixer values, mute, metronome switch). They stay plain int32 fields so that the
// parameter block keeps its stored layout; these helpers access them atomically.
inline int32_t LoadSharedWord(const int32_t& word) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(std::memory_order_relaxed);
}

inline void StoreSharedWord(int32_t& word, int32_t value) {
  std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed);
}
