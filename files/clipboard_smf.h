#pragma once
// A copied selection as a Standard MIDI File, the form other programs take and give under
// "audio/midi". Going out it is written by the exporter, coming in it is read by the importer,
// so a file from elsewhere meets the same checks as one opened from disk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/file_failure.h"
#include "model/clipboard_content.h"

inline constexpr const char* kMidiMimeType = "audio/midi";

// A format 1 file of the clip, its origin at tick 0; each sequence on the channel of its track
// (the first one's as it was copied), named after it. 0 (and `out` empty) when it cannot be made.
bool EncodeClipboardSmf(const ClipboardContent& clip, std::vector<uint8_t>& out);
// The file's channel events as a clip of sequences (one per channel, as the importer makes
// them), their origin at the earliest sequence start, counted in the file's resolution.
// 0 (and `out` empty) for a file the importer refuses, or one without channel events; `why`
// then says which when it was refused.
bool DecodeClipboardSmf(const uint8_t* data, size_t size, ClipboardContent& out, FileFailure* why = nullptr);
