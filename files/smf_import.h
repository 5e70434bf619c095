#pragma once
#include <cstddef>
#include <cstdint>

#include "files/file_failure.h"

class CSong;

// Reads a Standard MIDI File of format 0 or 1 into the song: channel messages into one
// sequence per destination track (the message's channel, or the song's importTargetTrack
// when that is 0–15), tempo and signature metas into the song's maps, text metas into its
// information texts, track names into sequence names. The song's resolution becomes the
// file's division and its end the last tick reached. Answers true on success, false when the file
// cannot be read or is not a format 0/1 file (what was imported before a failing chunk stays);
// `why`, when given, then says which.
bool ImportMidiFile(CSong& song, const char* path, FileFailure* why = nullptr);

// The same from bytes in memory; `path` names the sequences and becomes the song's import
// path (may be null). ImportMidiFile reads the file and calls this.
bool ImportMidiBytes(CSong& song, const uint8_t* data, size_t size, const char* path, FileFailure* why = nullptr);
