// Any bytes as the clipboard's content: the program's own form and a MIDI file, each read as a
// paste would read them, and what was read pasted into a song with a sequence, in the
// arrangement and in the matrix editor, then undone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "files/clipboard_bytes.h"
#include "files/clipboard_smf.h"
#include "model/song.h"

namespace {

void Paste(ClipboardContent& clip) {
  auto song = std::make_unique<CSong>();
  song->Reset();
  SequenceHeader header;
  header.track = 1;
  header.endTick = 1920;
  std::strcpy(header.name, "Cible");
  CSequence* target = song->AddSequence(header);
  clip.Rescale(song->GetTicksPerQuarter());
  PasteSequences(*song, clip, 480, 3);
  PasteEvents(*song, target, clip, 960);
  while (song->history.Undo(*song)) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClipboardContent clip;
  if (DecodeClipboard(data, size, clip)) Paste(clip);
  if (DecodeClipboardSmf(data, size, clip)) Paste(clip);
  return 0;
}
