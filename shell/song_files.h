#pragma once
// The song's files as the shell asks for them: paths arrive as QString from the dialogs and the
// command line and go to the file code as the file system's bytes. A path too long for the
// song's 260-byte path fields is refused rather than cut (a cut path names another file).
#include <QString>

#include "files/file_failure.h"

// Each answers 0 on failure and then, when `why` is given, stores the reason there.

// Loads a native file into the song (built on a reset song). 1 on success.
int LoadSong(const QString& path, FileFailure* why = nullptr);
// Saves the song to a native file; on success the song remembers the path and is unmodified.
int SaveSong(const QString& path, FileFailure* why = nullptr);
// Imports a Standard MIDI File into the song. 1 on success.
int ImportSong(const QString& path, FileFailure* why = nullptr);
// Writes the song as a Standard MIDI File of kind 1 (format 0) or 2 (format 1). 1 on success.
int ExportSong(const QString& path, int kind, FileFailure* why = nullptr);

// The song's path fields read back as text.
QString SongFilePath();
QString SongImportPath();
