/*
 * Picks the MIDI importer or the song loader from the last four characters of a path, and empties
 * the song before either one fills it.
 */
#include "cli/song_files.h"

#include <cstring>
#include <strings.h>

#include "files/qrl_file.h"
#include "files/smf_import.h"
#include "model/song.h"

SongFileKind KindOfPath(const char* path) {
  const size_t length = path ? std::strlen(path) : 0;
  // Shorter paths, and a null one counted as length 0, stop here; stepping back four characters
  // would otherwise point before the text.
  if (length < 4) return SongFileKind::kUnknown;
  const char* extension = path + length - 4;
  if (strcasecmp(extension, ".mid") == 0) return SongFileKind::kMidi;
  if (strcasecmp(extension, ".qrl") == 0) return SongFileKind::kSong;
  return SongFileKind::kUnknown;
}

int ReadSongFile(CSong& song, const char* path, SongFileKind kind, FileFailure* why) {
  song.Reset();
  switch (kind) {
    case SongFileKind::kMidi:
      return ImportMidiFile(song, path, why);
    case SongFileKind::kSong:
      return Load(song, path, why);
    case SongFileKind::kUnknown:
      break;
  }
  return Refuse(why, FileFailure::NotRegularFile);
}
