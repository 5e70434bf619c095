// Ticks, bars, beats, position texts and milliseconds under the song's signatures and tempi.
// Intermediate products are 64-bit: rel × 2^d and the millisecond sums overflow int32
// in long songs.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model/song.h"

namespace {

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647, not a negative tick.
int ClampToInt(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}

// The denominator is kept as an exponent of two, so 6/8 is {6, 3}.
struct Shape {
  int numerator;
  int power;
};

Shape ShapeOf(const CObjectMetaEventTimeSignature* e) {
  uint8_t bytes[4] = {4, 2, 24, 8};
  e->GetSignature(bytes);
  Shape s{bytes[0], bytes[1]};
  // A numerator of at least 1 keeps the bar length from becoming zero where callers divide by it,
  // and the limit on the power bounds the shifts.
  if (s.numerator < 1) s.numerator = 1;
  if (s.power > kMaxDenominatorPower) s.power = kMaxDenominatorPower;
  return s;
}

// Bar length scaled by 2^d: 4 × Q × n (the divisor of the bar arithmetic).
int64_t ScaledBar(const SignatureInEffect& s, int ticksPerQuarter) {
  return 4LL * ticksPerQuarter * s.numerator;
}

}  // namespace

// Relies on the list being sorted by tick, since the walk stops at the first later signature. One
// that lies exactly on the tick already applies; before the first one the default-constructed
// result is returned.
SignatureInEffect FindSignatureAt(const CObjectMetaEventTimeSignature* head, int32_t tick) {
  SignatureInEffect found;
  for (const CObjectMetaEventTimeSignature* e = head; e != nullptr && e->tick <= tick;
       e = static_cast<const CObjectMetaEventTimeSignature*>(e->next)) {
    const Shape shape = ShapeOf(e);
    found.numerator = shape.numerator;
    found.denominatorPower = shape.power;
    found.tick = e->tick;
    found.bar = e->bar;
    found.event = e;
  }
  return found;
}

int64_t BeatLength(const SignatureInEffect& s, int ticksPerQuarter) {
  if (ticksPerQuarter <= 0) return 0;
  // The shift truncates: 480 ticks per quarter in 6/8 give 1920 >> 3 = 240, but 1 tick per quarter
  // gives 4 >> 3 = 0. Callers therefore test the result as well as the resolution.
  return (4LL * ticksPerQuarter) >> s.denominatorPower;
}

int64_t BarLength(const SignatureInEffect& s, int ticksPerQuarter) {
  if (ticksPerQuarter <= 0) return 0;
  // Multiplying before the shift loses less than adding up truncated beats: at 10 ticks per
  // quarter, 7/16 gives 280 >> 4 = 17, while seven beats of 2 give 14.
  return ScaledBar(s, ticksPerQuarter) >> s.denominatorPower;
}

int CSong::TickToBar(int tick) const {
  const SignatureInEffect s = ReadTimeMap([tick](const TimeMap& map) { return map.SignatureAt(tick); });
  const int64_t divisor = ScaledBar(s, params.ticksPerQuarter);
  int64_t rel = static_cast<int64_t>(tick) - s.tick;
  if (divisor <= 0 || rel < 0) return s.bar;
  // Scaling the distance up avoids a truncated bar length. With 480 ticks per quarter and 3/4
  // starting at tick 7680 in bar 4, tick 9600 gives (1920 << 2) / 5760 = 1, so bar 5, counted from
  // zero.
  rel <<= s.denominatorPower;
  return ClampToInt(s.bar + rel / divisor);
}

// Bars are the given positions and ticks are derived from them. At 480 ticks per quarter, 4/4 at
// bar 0, 3/4 at bar 2 and another signature at bar 4 get ticks 0, 3840 and 6720.
void CSong::RecomputeSignatureTicks() {
  const int q = params.ticksPerQuarter > 0 ? params.ticksPerQuarter : 0;
  int numerator = 4;
  int power = 2;
  int64_t previousBar = 0;
  int64_t running = 0;
  for (CObjectMetaEventTimeSignature* e = lists.signatureHead; e != nullptr;
       e = static_cast<CObjectMetaEventTimeSignature*>(e->next)) {
    // The stretch up to this signature is measured in the previous one's shape, so the shape is
    // updated only afterwards. The sum stays 64-bit and only the stored tick is clamped.
    running += (static_cast<int64_t>(q) * 4 * numerator * (e->bar - previousBar)) >> power;
    e->tick = ClampToInt(running);
    const Shape shape = ShapeOf(e);
    numerator = shape.numerator;
    power = shape.power;
    previousBar = e->bar;
  }
  // Must follow the loop, because a time map built from the old ticks no longer fits.
  InvalidateTimeMap();
}

void CSong::FormatPosition(int tick, char* out) const {
  if (out == nullptr) return;
  FormatPositionIn(ReadTimeMap([tick](const TimeMap& map) { return map.SignatureAt(tick); }), params.ticksPerQuarter,
                   tick, out);
}

void FormatPositionIn(const SignatureInEffect& s, int ticksPerQuarter, int tick, char* out) {
  if (out == nullptr) return;
  const int64_t rel = static_cast<int64_t>(tick) - s.tick;
  const int64_t beatLength = BeatLength(s, ticksPerQuarter);
  // Built from whole beats, not with BarLength, so the remainder within a bar never reaches a beat
  // beyond the numerator. In 4/4 at 480 ticks per quarter, tick 4330 is bar 2, beat 1, rest 10,
  // printed as 0003.02.010.
  const int64_t barLength = beatLength * s.numerator;
  int64_t bar = 0, beat = 0, sub = 0;
  if (beatLength > 0) {
    bar = rel / barLength;
    beat = (rel - bar * barLength) / beatLength;
    sub = rel % beatLength;
  }
  // Very long songs or long beats widen the fields; the caller's 16 bytes are never overrun.
  char text[80];
  std::snprintf(text, sizeof text, "%04" PRId64 ".%02" PRId64 ".%03" PRId64, bar + s.bar + 1, beat + 1, sub);
  const size_t n = strnlen(text, 15);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

int CSong::NextBarTick(int tick) const {
  const SignatureInEffect s = FindSignatureAt(lists.signatureHead, tick);
  const int64_t divisor = ScaledBar(s, params.ticksPerQuarter);
  if (divisor <= 0) return tick;
  int64_t rel = static_cast<int64_t>(tick) - s.tick;
  if (rel < 0) rel = 0;
  // The + 1 makes the answer strictly later even on a bar line: tick 1920 in 4/4 at 480 ticks per
  // quarter moves to 3840.
  const int64_t bars = (rel << s.denominatorPower) / divisor + 1;
  return ClampToInt(s.tick + ((bars * divisor) >> s.denominatorPower));
}

int CSong::PreviousBarTick(int tick) const {
  const SignatureInEffect s = FindSignatureAt(lists.signatureHead, tick);
  const int64_t divisor = ScaledBar(s, params.ticksPerQuarter);
  const int64_t barLength = divisor >> s.denominatorPower;
  if (barLength <= 0) return tick < 0 ? 0 : tick;
  const int64_t rel = static_cast<int64_t>(tick) - s.tick;
  if (rel < 0) return 0;
  int64_t k = (rel << s.denominatorPower) / divisor;
  // On a bar line the current bar doesn't count as previous: with bars of 1920, tick 3840 goes
  // back to 1920, while 4000 goes to 3840.
  if (rel % barLength == 0) --k;
  if (k < 0 && s.tick == 0) return 0;
  if (k >= 0 || s.tick <= 0) return ClampToInt(s.tick + k * barLength);
  // On the first tick of a later signature: step back one bar of the one before it.
  int64_t previousLength = 4LL * params.ticksPerQuarter;
  const auto* before = s.event != nullptr ? static_cast<const CObjectMetaEventTimeSignature*>(s.event->prev) : nullptr;
  if (before != nullptr) {
    const Shape shape = ShapeOf(before);
    previousLength = (4LL * params.ticksPerQuarter * shape.numerator) >> shape.power;
  }
  // Here k is −1, so one earlier bar is subtracted: a 3/4 signature at 7680 after 4/4 bars of 1920
  // gives 5760.
  const int64_t answer = s.tick + k * previousLength;
  return answer < 0 ? 0 : ClampToInt(answer);
}

int CSong::CheckBeat(int tick) {
  const int q = params.ticksPerQuarter;
  if (q <= 0) return 0;
  const uint32_t remainder = static_cast<uint32_t>(tick) % static_cast<uint32_t>(q);
  // A remainder below the last one means a quarter-note boundary was passed, as from tick 470 to
  // 485 at 480 per quarter (470, then 5). This needs rising ticks less than a quarter apart.
  if (remainder >= beat_.lastRemainder) {
    beat_.lastRemainder = remainder;
    return 0;
  }
  beat_.lastRemainder = remainder;
  const SignatureInEffect s = ReadTimeMap([tick](const TimeMap& map) { return map.SignatureAt(tick); });
  const int64_t beatLength = BeatLength(s, q);
  const int64_t barLength = beatLength * s.numerator;
  if (beatLength <= 0) return 0;
  const int64_t rel = static_cast<int64_t>(tick) - s.tick;
  const int bar = ClampToInt(s.bar + rel / barLength);
  const int beat = ClampToInt((rel % barLength) / beatLength);
  int answer = 0;
  // The bar is tested first because the beat falls back to 0 in a new bar. The result is 2 for a
  // new bar, 1 for a new beat, otherwise 0.
  if (bar > beat_.lastBar) {
    answer = 2;
  } else if (beat > beat_.lastBeat) {
    answer = 1;
  }
  // Stored even when the answer is 0, so after a jump back the next comparison starts from the new
  // position.
  beat_.lastBar = bar;
  beat_.lastBeat = beat;
  return answer;
}

int CSong::TickToMs(int tick) const {
  return ReadTimeMap([tick](const TimeMap& map) { return map.TickToMs(tick); });
}

int CSong::NextSignatureTick(int tick) const {
  return ReadTimeMap([tick](const TimeMap& map) { return map.NextSignatureTick(tick); });
}

int CSong::MsToTick(int ms) const {
  return ReadTimeMap([ms](const TimeMap& map) { return map.MsToTick(ms); });
}
