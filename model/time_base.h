#pragma once
#include <cstdint>

class CObjectMetaEventTimeSignature;

// Largest denominator power the bar arithmetic accepts (a 64th-note beat); larger
// powers read from a list are taken as this one so that no shift overflows.
constexpr int kMaxDenominatorPower = 6;

// The time signature that applies at a tick, as the bar arithmetic uses it.
struct SignatureInEffect {
  int numerator = 4;                                     // ≥ 1
  int denominatorPower = 2;                              // 0–kMaxDenominatorPower
  int32_t tick = 0;                                      // first tick of the signature
  int32_t bar = 0;                                       // zero-based bar at which it starts
  const CObjectMetaEventTimeSignature* event = nullptr;  // null: the implicit 4/4
};

// The last signature of the list starting at `head` whose tick ≤ `tick`; 4/4 at bar 0
// when there is none. Numerator 0 is taken as 1, powers above the maximum as the maximum.
SignatureInEffect FindSignatureAt(const CObjectMetaEventTimeSignature* head, int32_t tick);

// Beat length 4·Q / 2^d and bar length n·4·Q / 2^d in ticks (truncated; 0 when Q ≤ 0).
int64_t BeatLength(const SignatureInEffect& s, int ticksPerQuarter);
int64_t BarLength(const SignatureInEffect& s, int ticksPerQuarter);

// "%04i.%02i.%03i" (bar, beat, tick within the beat; one-based bar and beat) of `tick` under
// the signature `s` in effect there, into `out` (at least 16 bytes).
void FormatPositionIn(const SignatureInEffect& s, int ticksPerQuarter, int tick, char* out);

// The beat detector's memory, kept for the life of the song object and never reset.
struct BeatDetectorState {
  uint32_t lastRemainder = 0;
  int32_t lastBar = 0;
  int32_t lastBeat = 0;
};
