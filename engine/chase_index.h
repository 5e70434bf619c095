#pragma once
#include <cstdint>
#include <vector>

#include "engine/play_list.h"

// What a channel holds after some messages: the program, every controller's last value, the
// pitch bend and the notes still sounding (with the velocity they were struck with). -1: never
// set.
struct ChaseState {
  int16_t program = -1;
  int16_t pitchBend = -1;  // 14 bits, lsb first as sent
  int8_t controllers[128];
  uint8_t velocity[128];  // 0: not sounding
  ChaseState();
  // Follows one packed message of the channel.
  void Apply(uint32_t message);
};

// Snapshots of one play list's channel state every few entries, made when the list is built,
// so the state at any entry is found from the nearest snapshot and a bounded walk, not from
// the song's beginning. Snapshots are never made or freed while the list plays.
class ChaseIndex {
public:
  // Takes the snapshots of a sorted list (every kStride entries). 1 on success; on a failed
  // allocation the index is empty and StateBefore walks from the list's start.
  bool Build(const PlayList& list);
  void Clear();
  // The state after the list's entries [0, end) into out; no allocation.
  void StateBefore(const PlayList& list, int32_t end, ChaseState& out) const;

  static constexpr int32_t kStride = 256;

private:
  std::vector<ChaseState> snapshots;  // snapshot k: state before entry k * kStride
};
