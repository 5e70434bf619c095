#include "engine/input_clock.h"

#include <algorithm>
#include <climits>

#include "model/tempo_map.h"

void InputClock::Start(int64_t songToClockUs, const TempoMap* map) {
  std::lock_guard<std::mutex> lock(mutex);
  changes[0] = Change{INT64_MIN, songToClockUs, map};
  count = map ? 1 : 0;
}

void InputClock::ChangeAt(int64_t fromUs, int64_t songToClockUs, const TempoMap* map) {
  if (!map) return;
  std::lock_guard<std::mutex> lock(mutex);
  while (count > 0 && changes[count - 1].fromUs >= fromUs) --count;
  if (count == kKept) {
    std::move(changes + 1, changes + kKept, changes);
    --count;
  }
  changes[count++] = Change{fromUs, songToClockUs, map};
}

void InputClock::Forget(const TempoMap* map) {
  std::lock_guard<std::mutex> lock(mutex);
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (changes[i].map != map) changes[kept++] = changes[i];
  count = kept;
}

int32_t InputClock::TickAt(int64_t clockUs) const {
  std::lock_guard<std::mutex> lock(mutex);
  if (count == 0) return -1;
  // The last change in force at that time; a time older than every change kept takes the oldest.
  int i = count - 1;
  while (i > 0 && changes[i].fromUs > clockUs) --i;
  return std::max(0, changes[i].map->UsToNearestTick(Microseconds(clockUs - changes[i].songToClockUs)).value());
}
