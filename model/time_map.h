#pragma once
#include <cstdint>
#include <vector>

#include "model/tempo_map.h"
#include "model/time_base.h"

struct SongLists;

// Tables over the song's tempo and signature lists, so that a tick↔millisecond
// conversion or a signature look-up bisects instead of walking the list from its head.
// The tempo table is the song's TempoMap. Each signature row holds what a walk from the
// head would have accumulated up to and including that list element, so every answer
// equals the walk's. Rows follow list order; `reach` is the largest tick seen so far,
// which keeps the bisection exact even for a list that is not sorted.
class TimeMap {
public:
  // Rebuilds both tables from the lists under `ticksPerQuarter`.
  void Build(const SongLists& lists, int ticksPerQuarter);

  const TempoMap& Tempo() const { return tempo_; }
  // raw BPM of the last point at or before `tick`; 120 when none
  int TempoAt(int tick) const { return tempo_.TempoAt(TickPosition(tick)); }
  int TickToMs(int tick) const { return static_cast<int>(tempo_.TickToMs(TickPosition(tick)).count()); }
  int MsToTick(int ms) const { return tempo_.MsToTick(Milliseconds(ms)).value(); }
  SignatureInEffect SignatureAt(int32_t tick) const;
  void SignatureBytesAt(int32_t tick, uint8_t out[4]) const;
  int32_t NextSignatureTick(int32_t tick) const;  // INT32_MAX when none follows

private:
  struct SignatureRow {
    SignatureInEffect signature;
    int32_t reachTick;
    uint8_t bytes[4];
  };
  TempoMap tempo_;
  std::vector<SignatureRow> signatures_;
};
