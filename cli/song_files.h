#pragma once

#include "files/file_failure.h"

class CSong;

// What a path's extension makes of it (letter case ignored): .mid, .midi, .kar and .rmi are
// Standard MIDI Files, .qrl songs.
enum class SongFileKind { kUnknown, kMidi, kSong };
SongFileKind KindOfPath(const char* path);

// Resets the song and imports (a Standard MIDI File, unwrapped from RIFF when it is one) or loads (.qrl) the file. Answers 1 on success; otherwise
// `why`, when given, holds the reason.
int ReadSongFile(CSong& song, const char* path, SongFileKind kind, FileFailure* why = nullptr);
