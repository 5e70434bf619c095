#pragma once

#include <cstdint>
#include <vector>

#include "files/file_failure.h"

class CSong;

// Kinds of ExportMidiFile: the "Format midi" dialog's answers.
constexpr int kExportFormat0 = 1;
constexpr int kExportFormat1 = 2;

// Writes the song as a Standard MIDI File: kind 1 = format 0 (one chunk), kind 2 = format 1
// (a chunk with the tempo map, signatures and texts, then one per track that has notes).
// Volume controllers are scaled by the mixer volume, pan replaced by the mixer balance where
// that is switched on, muted tracks' sequences left out. The file is put in place only when
// complete. Answers true when written, false for no path, another kind, a resolution beyond the 16
// bits of the file's header, or a file that could not be written (the previous one then stays);
// `why`, when given, then says which.
bool ExportMidiFile(CSong& song, const char* path, int kind, FileFailure* why = nullptr);

// The same file's bytes into `out`, for a copy to the clipboard. 0 (and `out` empty) for
// another kind, a resolution beyond 16 bits or no memory.
bool ExportMidiBytes(CSong& song, int kind, std::vector<uint8_t>& out, FileFailure* why = nullptr);
