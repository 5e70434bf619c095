// quorla-cli convert IN OUT [--format 0|1]: a Standard MIDI File or .qrl song into a .mid or .qrl file.
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/commands.h"
#include "cli/refusal.h"
#include "cli/song_files.h"
#include "files/midi_file_names.h"
#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "model/song.h"

// Checks the arguments and both extensions before the song is read, so a usage error comes ahead
// of any file error. The whole song then passes through memory: ReadSongFile fills it from the
// input, and the kind of the output picks the function that writes it.
int RunConvertCommand(int argc, char** argv) {
  const char* in = nullptr;
  const char* out = nullptr;
  int format = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--format") == 0) {
      // The bound is tested first, so argv[i + 1] is read only when it exists.
      if (i + 1 >= argc || (std::strcmp(argv[i + 1], "0") != 0 && std::strcmp(argv[i + 1], "1") != 0)) {
        Refuse("quorla-cli convert", "--format attend 0 ou 1");
        return kExitUsage;
      }
      // Stepping i past the value keeps it from being taken for a path. The check above left only
      // "0" or "1", so the subtraction gives 0 or 1.
      format = argv[++i][0] - '0';
    } else if (!in) {
      in = argv[i];
    } else if (!out) {
      out = argv[i];
    } else {
      Refuse("quorla-cli convert", "argument en trop « %s »", argv[i]);
      return kExitUsage;
    }
  }
  if (!in || !out) {
    std::fprintf(stderr, "Utilisation : quorla-cli convert ENTREE SORTIE [--format 0|1]\n");
    return kExitUsage;
  }
  const SongFileKind inKind = KindOfPath(in);
  const SongFileKind outKind = KindOfPath(out);
  if (inKind == SongFileKind::kUnknown || outKind == SongFileKind::kUnknown) {
    Refuse("quorla-cli convert", "les fichiers doivent finir par .mid, .midi, .kar, .rmi ou .qrl");
    return kExitUsage;
  }
  // What is written is a plain Standard MIDI File: a RIFF name would promise another layout.
  if (EndsWithIgnoringCase(out, ".rmi")) {
    Refuse("quorla-cli convert", "on n'écrit pas de fichier .rmi ; choisir .mid, .midi, .kar ou .qrl");
    return kExitUsage;
  }
  auto song = std::make_unique<CSong>();
  FileFailure why = FileFailure::None;
  if (!ReadSongFile(*song, in, inKind, &why)) {
    Refuse("quorla-cli", "on ne peut pas ouvrir le fichier « %s » : %s", in, FileFailureText(why));
    return kExitFileError;
  }
  // The --format choice counts only for a MIDI output; with a .qrl output it is accepted and has
  // no effect.
  const int written = outKind == SongFileKind::kMidi
                          ? ExportMidiFile(*song, out, format == 0 ? kExportFormat0 : kExportFormat1, &why)
                          : Save(*song, out, &why);
  if (!written) {
    Refuse("quorla-cli", "on ne peut pas écrire le fichier « %s » : %s", out, FileFailureText(why));
    return kExitFileError;
  }
  return kExitOk;
}
