/*
 * Places the beats before a take by counting back from its start time, then hands them out one by
 * one as the position reaches them. Prepare must have succeeded first.
 */
#include "engine/count_in.h"

#include <algorithm>
#include <cmath>

#include "model/song.h"
#include "model/tempo_map.h"

bool CountIn::Prepare(int bars, const CSong& song, const TempoMap& map, TickPosition tick, Microseconds time) {
  bars = std::clamp(bars, 0, 2);
  if (bars == 0 || map.TicksPerQuarter() <= 0) return false;
  uint8_t sig[4] = {4, 2, 24, 8};
  song.GetTimeSignatureAt(tick.value(), sig);
  const int perBar = std::max<int>(sig[0], 1);
  // One beat is a note of the signature's denominator at the tempo in force at the start.
  const double quarterUs = map.MicrosecondsPerQuarterAt(tick).count();
  // The signature's second byte is a power of two: in 6/8 it is 3, so 500000 us per quarter gives
  // 500000 * 4 / 8 = 250000 us per beat.
  beat = Microseconds(static_cast<int64_t>(std::llround(quarterUs * 4.0 / (1 << (sig[1] & 7)))));
  beatsPerBar = perBar;
  beats = bars * perBar;
  next = 0;
  end = time;
  startTick = tick;
  return true;
}

bool CountIn::NextBeatBy(Microseconds position, Beat& due) {
  if (next >= beats) return false;
  const Microseconds at = end - (beats - next) * beat;
  if (at > position) return false;
  due.bar = next % beatsPerBar == 0;
  due.at = at;
  ++next;
  return true;
}

Microseconds CountIn::Retime(const TempoMap& map, Microseconds position) {
  const Microseconds remaining = end - position;
  end = map.TickToUs(startTick);
  // With 300 ms left and the start moved to 2000 ms, the clock goes on from 1700 ms.
  return end - remaining;
}
