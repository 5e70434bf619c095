#pragma once
// What the instrument selection dialog works on: the track and its chosen program. The track
// column keeps one for the whole run, so the dialog opens on the last choice.
#include <cstdint>

struct InstrumentSelection {
  int32_t program = 0;
  int32_t track = 0;
};
