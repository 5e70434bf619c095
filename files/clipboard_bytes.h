#pragma once
// The program's own clipboard form of a copied selection: everything a Standard MIDI File
// cannot say (the sequences' spans, names and tracks as they were, the stored marks), so a
// paste between two windows of the program gives back exactly what was copied.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/clipboard_content.h"

// The media type under which the form travels.
inline constexpr const char* kClipboardMimeType = "application/x-quorla-clip";

// The clip's bytes into `out`.
void EncodeClipboard(const ClipboardContent& clip, std::vector<uint8_t>& out);
// Reads bytes of EncodeClipboard. 0 (and `out` empty) for anything else: another magic, a
// count larger than the bytes can hold, a value out of range, bytes left over.
bool DecodeClipboard(const uint8_t* data, size_t size, ClipboardContent& out);
