#pragma once
// The copied selection on the desktop's clipboard: the program's own form (everything kept) and
// a Standard MIDI File under "audio/midi" for other programs, which also give the program theirs.
#include "model/clipboard_content.h"

// Replaces the clipboard's content by the clip in both forms.
void PutOnSystemClipboard(const ClipboardContent& clip);

enum class ClipboardReading : int {
  kNothing,   // no form the program takes
  kRefused,   // a form it takes, but damaged (or a file without any channel event)
  kTaken,
};
// The clipboard's clip, counted in `ticksPerQuarter`: the program's own form when it is there,
// else the MIDI file.
ClipboardReading TakeFromSystemClipboard(ClipboardContent& out, int ticksPerQuarter);
// Whether the clipboard holds a form the program takes (not whether it reads).
bool SystemClipboardHoldsMusic();
