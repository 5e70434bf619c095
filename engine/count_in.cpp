#include "engine/count_in.h"

#include <algorithm>
#include <cmath>

#include "model/song.h"
#include "model/tempo_map.h"

bool CountIn::Prepare(int bars, const CSong& song, const TempoMap& map, int32_t tick, int64_t us) {
  bars = std::clamp(bars, 0, 2);
  if (bars == 0 || map.TicksPerQuarter() <= 0) return false;
  uint8_t sig[4] = {4, 2, 24, 8};
  song.GetTimeSignatureAt(tick, sig);
  const int perBar = std::max<int>(sig[0], 1);
  // One beat is a note of the signature's denominator at the tempo in force at the start.
  const double quarterUs = map.MicrosecondsPerQuarterAt(TickPosition(tick)).count();
  beatUs = static_cast<int64_t>(std::llround(quarterUs * 4.0 / (1 << (sig[1] & 7))));
  beatsPerBar = perBar;
  beats = bars * perBar;
  next = 0;
  endUs = us;
  startTick = tick;
  return true;
}

bool CountIn::NextBeatBy(int64_t positionUs, Beat& beat) {
  if (next >= beats) return false;
  const int64_t us = endUs - (beats - next) * beatUs;
  if (us > positionUs) return false;
  beat.bar = next % beatsPerBar == 0;
  beat.us = us;
  ++next;
  return true;
}

int64_t CountIn::Retime(const TempoMap& map, int64_t positionUs) {
  const int64_t remaining = endUs - positionUs;
  endUs = map.TickToUs(TickPosition(startTick)).count();
  return endUs - remaining;
}
