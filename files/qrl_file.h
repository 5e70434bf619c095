#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/file_failure.h"

class CSong;

// The native song file (.qrl): magic "QUORLA  ", version, parameters, metronome, tracks,
// tempo and signature lists, track-event lists and sequences, little-endian words.

// Writes the whole song. The file is written beside the target and renamed over it only
// when every write succeeded, so a failed save answers false and leaves the previous file. On
// success the song's file path becomes `path` and it is no longer modified.
bool Save(CSong& song, const char* path, FileFailure* why = nullptr);

// The bytes Save would write, into memory (a snapshot another thread can load on its own). The
// song's path and modified flag stay as they are. True on success.
bool SaveSongBytes(const CSong& song, std::vector<uint8_t>& bytes);

// Reads a song file into a song that has just been reset, through the song's setters.
// Answers false and leaves the song alone when the file cannot be read or is not a song file
// (magic, version); answers false and clears the song when the file is damaged after that
// (truncated, a count larger than the rest of the file, a track, channel or MIDI data value
// out of range). On success the song's file path becomes `path`. `why`, when given, says why
// a 0 was answered (here and for Save).
bool Load(CSong& song, const char* path, FileFailure* why = nullptr);

// The same from bytes in memory; `path` (may be null) becomes the file path on success.
bool LoadSongBytes(CSong& song, const uint8_t* data, size_t size, const char* path, FileFailure* why = nullptr);

// The file's first bytes and its version word.
constexpr char kSongFileMagic[9] = "QUORLA  ";
constexpr int32_t kSongFileVersion = 0x01000000;
