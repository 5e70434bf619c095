#pragma once
#include <cstdint>

// How far a dragged object spanning [start, end] moves for a requested shift of whole units:
// the shift itself, or as many whole units as keep it within ticks 0 to INT32_MAX. A fast
// drag then leaves the object at the edge, as a slow one would, instead of where it was.
inline int64_t ShiftWithinTicks(int64_t shift, int64_t unit, int64_t start, int64_t end) {
  if (unit <= 0) return 0;
  if (start + shift < 0) return -(start / unit) * unit;
  if (end + shift > INT32_MAX) return (INT32_MAX - end) / unit * unit;
  return shift;
}
