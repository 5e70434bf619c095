// Any bytes as a native song file loaded into a reset song; then the song's time arithmetic
// runs over what the file gave it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/qrl_file.h"
#include "model/song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto song = std::make_unique<CSong>();
  song->Reset();
  if (LoadSongBytes(*song, data, size, "/fuzz/input.qrl")) {
    char position[64];
    const int end = song->GetSongEnd() < 0 ? 0 : song->GetSongEnd();
    song->FormatPosition(end, position);
    song->TickToMs(TickPosition(end));
    song->NextBarTick(end);
    song->PreviousBarTick(end);
    for (int t = 0; t < 16; ++t) song->GetProgramAt(t, end);
  }
  return 0;
}
