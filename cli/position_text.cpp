/*
 * Turns typed text into a tick: without a dot it is a plain tick, otherwise bar, beat and tick are
 * resolved through the song's bars and time signatures.
 */
#include "cli/position_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/song.h"

int ParsePosition(const CSong& song, const char* text) {
  if (!text) return -1;
  if (std::strchr(text, '.') == nullptr) {
    char* end = nullptr;
    const long tick = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && tick >= 0 && tick <= 2147483647L ? static_cast<int>(tick) : -1;
  }
  int bar = 0, beat = 0, sub = 0;
  char rest = 0;
  if (std::sscanf(text, "%d.%d.%d%c", &bar, &beat, &sub, &rest) != 3 || bar < 1 || beat < 1 || sub < 0) return -1;
  int tick = 0;
  for (int b = 1; b < bar; ++b) tick = song.NextBarTick(tick);
  uint8_t sig[4];
  song.GetTimeSignatureAt(tick, sig);
  // sig[1] is used as a power of two: with 480 ticks per quarter, a 3 gives 480 * 4 / 8 = 240
  // ticks per beat.
  const int beatLength = song.GetTicksPerQuarter() * 4 / (1 << (sig[1] & 7));
  return tick + (beat - 1) * beatLength + sub;
}
