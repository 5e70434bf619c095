#pragma once
#include <cstdint>
#include <vector>

#include "model/time_base.h"

struct SongLists;

// Tables over the song's tempo and signature lists, so that a tick↔millisecond
// conversion or a signature look-up bisects instead of walking the list from its head.
// Each table row holds what a walk from the head would have accumulated up to and
// including that list element, computed with the same arithmetic in the same order,
// so every answer equals the walk's. Rows follow list order; `reach` is the largest
// tick (or truncated time) seen so far, which keeps the bisection exact even for a
// list that is not sorted.
class TimeMap {
public:
  // Rebuilds both tables from the lists under `ticksPerQuarter`.
  void Build(const SongLists& lists, int ticksPerQuarter);

  int TempoAt(int tick) const;  // raw BPM of the last point at or before `tick`; 120 when none
  int TickToMs(int tick) const;
  int MsToTick(int ms) const;
  SignatureInEffect SignatureAt(int32_t tick) const;
  void SignatureBytesAt(int32_t tick, uint8_t out[4]) const;
  int32_t NextSignatureTick(int32_t tick) const;  // INT32_MAX when none follows

private:
  struct TempoRow {
    int32_t tick;
    int32_t bpm;       // as stored
    int32_t saneBpm;   // as the millisecond arithmetic takes it
    int32_t reachTick;
    double msAfter;    // milliseconds at this point
    int64_t reachMs;   // largest truncated msAfter so far
  };
  struct SignatureRow {
    SignatureInEffect signature;
    int32_t reachTick;
    uint8_t bytes[4];
  };
  int ticksPerQuarter_ = 0;
  std::vector<TempoRow> tempo_;
  std::vector<SignatureRow> signatures_;
};
