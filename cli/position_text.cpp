/*
 * Turns a typed position into a tick: text without a dot is read as a plain tick number; otherwise
 * bars are walked one by one from tick 0, and the beats and ticks are added to the start of the
 * bar reached.
 */
#include "cli/position_text.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/song.h"

namespace {

constexpr int64_t kLargestTick = 2147483647;

// A field of digits only, within 0 to kLargestTick; -1 otherwise.
int64_t Field(const char* begin, const char* end) {
  if (begin == end) return -1;
  int64_t value = 0;
  for (const char* c = begin; c < end; ++c) {
    if (*c < '0' || *c > '9') return -1;
    value = value * 10 + (*c - '0');
    // Checked after each digit, so value never exceeds 21474836479 and cannot overflow however
    // long the text is.
    if (value > kLargestTick) return -1;
  }
  return value;
}

}  // namespace

int ParsePosition(const CSong& song, const char* text) {
  if (!text) return -1;
  const char* end = text + std::strlen(text);
  const char* firstDot = std::strchr(text, '.');
  if (!firstDot) return static_cast<int>(Field(text, end));
  const char* secondDot = std::strchr(firstDot + 1, '.');
  if (!secondDot) return -1;
  const int64_t bar = Field(text, firstDot);
  const int64_t beat = Field(firstDot + 1, secondDot);
  // Any third dot lands in this field and is refused there as a non-digit.
  const int64_t sub = Field(secondDot + 1, end);
  if (bar < 1 || beat < 1 || sub < 0) return -1;
  int tick = 0;
  for (int64_t b = 1; b < bar; ++b) {
    const int next = song.NextBarTick(tick);
    // Past the last tick a position can have: the bars stop growing.
    if (next <= tick) return -1;
    tick = next;
  }
  uint8_t sig[4];
  song.GetTimeSignatureAt(tick, sig);
  // sig[1] is the beat's note value as a power of two: at 480 ticks per quarter, 3 gives 480 * 4 /
  // 8 = 240.
  const int64_t beatLength = static_cast<int64_t>(song.GetTicksPerQuarter()) * 4 / (1 << (sig[1] & 7));
  const int64_t position = tick + (beat - 1) * beatLength + sub;
  return position <= kLargestTick ? static_cast<int>(position) : -1;
}
