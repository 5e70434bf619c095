#pragma once

#include "files/file_failure.h"

class CSong;

// What a path's extension makes of it (letter case ignored).
enum class SongFileKind { kUnknown, kMidi, kSong };
SongFileKind KindOfPath(const char* path);

// Resets the song and imports (.mid) or loads (.qrl) the file. Answers 1 on success; otherwise
// `why`, when given, holds the reason.
int ReadSongFile(CSong& song, const char* path, SongFileKind kind, FileFailure* why = nullptr);
