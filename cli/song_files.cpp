#include "cli/song_files.h"

#include "files/midi_file_names.h"
#include "files/qrl_file.h"
#include "files/smf_import.h"
#include "model/song.h"

SongFileKind KindOfPath(const char* path) {
  if (IsMidiFileName(path)) return SongFileKind::kMidi;
  if (EndsWithIgnoringCase(path, ".qrl")) return SongFileKind::kSong;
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
