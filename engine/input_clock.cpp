/*
 * Keeps a short, time-ordered list of mappings from clock to song time and turns a clock time into
 * a tick through one of them. The mutex is held through the map lookup, so once Forget returns no
 * lookup still uses that map.
 */
#include "engine/input_clock.h"

#include <algorithm>

#include "model/tempo_map.h"

void InputClock::Start(Microseconds songToClock, const TempoMap* map) {
  std::lock_guard<std::mutex> lock(mutex);
  // The lowest possible time makes this entry cover every clock time until a later change; a null
  // map leaves the list empty.
  changes[0] = Change{Microseconds::min(), songToClock, map};
  count = map ? 1 : 0;
}

void InputClock::ChangeAt(Microseconds from, Microseconds songToClock, const TempoMap* map) {
  if (!map) return;
  std::lock_guard<std::mutex> lock(mutex);
  while (count > 0 && changes[count - 1].from >= from) --count;
  if (count == kKept) {
    std::move(changes + 1, changes + kKept, changes);
    --count;
  }
  changes[count++] = Change{from, songToClock, map};
}

void InputClock::Forget(const TempoMap* map) {
  std::lock_guard<std::mutex> lock(mutex);
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (changes[i].map != map) changes[kept++] = changes[i];
  count = kept;
}

TickPosition InputClock::TickAt(Microseconds clock) const {
  std::lock_guard<std::mutex> lock(mutex);
  if (count == 0) return TickPosition(-1);
  // The last change in force at that time; a time older than every change kept takes the oldest.
  int i = count - 1;
  while (i > 0 && changes[i].from > clock) --i;
  return std::max(TickPosition(0), changes[i].map->UsToNearestTick(clock - changes[i].songToClock));
}
