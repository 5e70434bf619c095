#pragma once

class CSong;

// What a path's extension makes of it (letter case ignored).
enum class SongFileKind { kUnknown, kMidi, kSong };
SongFileKind KindOfPath(const char* path);

// Resets the song and imports (.mid) or loads (.qrl) the file. Answers 1 on success.
int ReadSongFile(CSong& song, const char* path, SongFileKind kind);
