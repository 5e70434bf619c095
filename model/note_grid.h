#pragma once
#include <cstdint>

// A note value of the grid: a whole note / 2^exponent (1/1 to 1/64), straight, as a triplet
// (two thirds of it) or dotted (one and a half).
enum class GridFeel : int { kStraight = 0, kTriplet = 1, kDotted = 2 };

struct NoteGrid {
  int exponent = 4;  // 0–6
  GridFeel feel = GridFeel::kStraight;

  // The step in ticks at `ticksPerQuarter`, at least one tick.
  int64_t Ticks(int ticksPerQuarter) const {
    const int e = exponent < 0 ? 0 : exponent > 6 ? 6 : exponent;
    int64_t ticks = (int64_t{4} * (ticksPerQuarter > 0 ? ticksPerQuarter : 0)) >> e;
    if (feel == GridFeel::kTriplet) ticks = ticks * 2 / 3;
    if (feel == GridFeel::kDotted) ticks = ticks * 3 / 2;
    return ticks >= 1 ? ticks : 1;
  }
};

// The multiple of `step` nearest to `tick`, a tie going to the later one; a step below 2 leaves
// the tick where it is. Where a cut or a dragged tempo lands on the grid.
inline int64_t NearestGridPoint(int64_t tick, int64_t step) {
  if (step < 2) return tick;
  const int64_t below = (tick >= 0 ? tick / step : (tick - step + 1) / step) * step;
  return 2 * (tick - below) >= step ? below + step : below;
}
