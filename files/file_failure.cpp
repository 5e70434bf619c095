/*
 * Turns system error numbers into FileFailure reasons, and reasons into French text for the user.
 * Both errno mappers end in one shared table and give it their own fallback, so an unlisted code
 * still says whether reading or writing failed. Nothing here keeps state or reads errno itself:
 * callers pass the number in, and must take it before another call overwrites it.
 */
#include "files/file_failure.h"

#include <cerrno>

const char* FileFailureText(FileFailure failure) {
  // There is no default case, so a compiler that checks enum switches can report an enumerator
  // added without a text. Values outside the enumeration reach the return below.
  switch (failure) {
    case FileFailure::None: return "aucune erreur";
    case FileFailure::FileMissing: return "fichier introuvable";
    case FileFailure::FolderMissing: return "dossier introuvable";
    case FileFailure::AccessDenied: return "accès refusé";
    case FileFailure::ReadOnlyFolder: return "dossier en lecture seule";
    case FileFailure::ReadOnlyMedium: return "support en lecture seule";
    case FileFailure::DiskFull: return "disque plein";
    case FileFailure::FileTooLarge: return "fichier trop volumineux";
    case FileFailure::NameTooLong: return "nom trop long";
    case FileFailure::NotRegularFile: return "ce n'est pas un fichier ordinaire";
    case FileFailure::ReadError: return "erreur de lecture";
    case FileFailure::WriteError: return "erreur d'écriture";
    case FileFailure::OutOfMemory: return "mémoire insuffisante";
    case FileFailure::NotSongFile: return "ce n'est pas un fichier Sequence Quorla";
    case FileFailure::UnsupportedVersion: return "version de fichier non prise en charge";
    case FileFailure::DamagedFile: return "fichier endommagé";
    case FileFailure::NotMidiFile: return "ce n'est pas un fichier MIDI";
    case FileFailure::UnsupportedMidiFormat: return "fichier MIDI de format 2, non pris en charge";
    case FileFailure::MidiFileWithoutTracks: return "fichier MIDI sans piste ou sans résolution";
    case FileFailure::TruncatedFile: return "fichier tronqué";
    case FileFailure::ResolutionTooFine: return "résolution trop fine pour un fichier MIDI";
  }
  return "erreur inconnue";
}

namespace {
// What both directions share.
FileFailure CommonFailure(int error, FileFailure otherwise) {
  switch (error) {
    case ENOENT: return FileFailure::FileMissing;
    // ENOTDIR means that something used as a folder on the way is not one, as in "song.qrl/x"
    // where song.qrl is a file.
    case ENOTDIR: return FileFailure::FolderMissing;
    case EACCES:
    case EPERM: return FileFailure::AccessDenied;
    case EROFS: return FileFailure::ReadOnlyMedium;
    case ENAMETOOLONG: return FileFailure::NameTooLong;
    case EISDIR:
    case ENXIO:
    case ENODEV: return FileFailure::NotRegularFile;
    case ENOMEM: return FileFailure::OutOfMemory;
    case EFBIG:
    case EOVERFLOW: return FileFailure::FileTooLarge;
    default: return otherwise;
  }
}
}  // namespace

FileFailure ReadFailureFromErrno(int error) { return CommonFailure(error, FileFailure::ReadError); }

FileFailure WriteFailureFromErrno(int error) {
  // Space and quota errors matter only to writing, so they are picked out before the shared table.
  // ENOSPC gives DiskFull here, EROFS goes on to ReadOnlyMedium, and EIO, listed in neither
  // switch, ends as WriteError.
  switch (error) {
    case ENOSPC:
    case EDQUOT: return FileFailure::DiskFull;
    default: return CommonFailure(error, FileFailure::WriteError);
  }
}
