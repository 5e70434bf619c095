#pragma once
#include <cstdint>

// What one controller lane of the matrix editor shows: a controller by number, the pitch bend,
// the channel pressure, the key pressure of the selected note, or the program changes.
enum class LaneKind : int32_t { Controller = 0, PitchBend = 1, ChannelPressure = 2, KeyPressure = 3, Program = 4 };

struct LaneChoice {
  LaneKind kind = LaneKind::Controller;
  int32_t controller = 1;  // 0–127, for LaneKind::Controller only
  bool operator==(const LaneChoice&) const = default;
};

// 1 for a kind the lanes know and, for a controller lane, a number in 0–127.
inline bool IsValidLane(const LaneChoice& lane) {
  const int32_t kind = static_cast<int32_t>(lane.kind);
  if (kind < 0 || kind > static_cast<int32_t>(LaneKind::Program)) return false;
  return lane.kind != LaneKind::Controller || (lane.controller >= 0 && lane.controller <= 127);
}

// The largest value of the lane: 16383 for the pitch bend (8192 at rest), else 127.
inline int LaneMaximum(const LaneChoice& lane) { return lane.kind == LaneKind::PitchBend ? 16383 : 127; }
