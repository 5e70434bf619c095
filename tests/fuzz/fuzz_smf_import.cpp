// Any bytes as a Standard MIDI File (unwrapped first when they are a RIFF MIDI file) imported
// into a new song; then the song's time arithmetic
// runs over what the file gave it (resolution, signatures, tempos, song end).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/riff_midi.h"
#include "files/smf_import.h"
#include "model/song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto song = std::make_unique<CSong>();
  song->Reset();
  if (size > 0 && (data[0] & 1)) song->importTargetTrack = data[size - 1] % 16;
  size_t offset = 0;
  size_t length = size;
  FindRiffMidiData(data, size, &offset, &length);
  if (ImportMidiBytes(*song, data + offset, length, "/fuzz/input.mid")) {
    char position[64];
    const int end = song->GetSongEnd();
    song->FormatPosition(end, position);
    song->TickToMs(TickPosition(end));
    song->MsToTick(song->TickToMs(TickPosition(end / 2)));
    song->NextBarTick(end);
    song->PreviousBarTick(end);
    for (int t = 0; t < 16; ++t) song->GetProgramAt(t, end);
  }
  return 0;
}
