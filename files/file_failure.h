#pragma once
// Why a file could not be read or written. The readers and writers answer int 1/0 as before
// and, when asked, say why through a FileFailure out-parameter; the shell and the
// command-line tool put the reason into words with FileFailureText.

enum class FileFailure {
  None,
  FileMissing,     // no file of that name
  FolderMissing,   // a folder on the way does not exist (or is not a folder)
  AccessDenied,    // permissions forbid reading or writing the file
  ReadOnlyFolder,  // no file can be made in the folder
  ReadOnlyMedium,  // the whole file system is mounted read-only
  DiskFull,        // no space (or quota) left
  FileTooLarge,    // beyond what the file system or the process may write, or the readers take
  NameTooLong,     // the path or one of its names is too long
  NotRegularFile,  // a folder, pipe, device…
  ReadError,       // the medium failed while reading
  WriteError,      // the medium failed while writing
  OutOfMemory,
  NotSongFile,            // no native song file magic
  UnsupportedVersion,     // a native song file of another version
  DamagedFile,            // a song file whose content is out of range
  NotMidiFile,            // no "MThd" header of length 6
  UnsupportedMidiFormat,  // format 2 (independent patterns)
  MidiFileWithoutTracks,  // a header announcing no track or a zero division
  TruncatedFile,          // ends before the data it announces
  ResolutionTooFine,      // the song's resolution does not fit a MIDI file's header
};

// The reason in French (UTF-8), short enough to follow a file name: "disque plein".
const char* FileFailureText(FileFailure failure);

// The reason behind a system error number met while reading (for a path that was opened or
// read) or writing (creating, writing, flushing or renaming).
FileFailure ReadFailureFromErrno(int error);
FileFailure WriteFailureFromErrno(int error);

// Stores failure into *why when why is not null, and answers false so refusals read
// `return Refuse(why, FileFailure::NotMidiFile);`.
inline bool Refuse(FileFailure* why, FileFailure failure) {
  if (why) *why = failure;
  return false;
}
