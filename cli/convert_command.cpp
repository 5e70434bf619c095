// quorla-cli convert IN OUT [--format 0|1]: a .mid or .qrl song into a .mid or .qrl file.
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/commands.h"
#include "cli/song_files.h"
#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "model/song.h"

int RunConvertCommand(int argc, char** argv) {
  const char* in = nullptr;
  const char* out = nullptr;
  int format = 1;
  // Options and file names may come in any order: the first argument that is not --format becomes
  // the input, the second the output, and a third is refused.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--format") == 0) {
      // The bound is tested first, so a trailing --format is refused before argv[i + 1] is
      // compared.
      if (i + 1 >= argc || (std::strcmp(argv[i + 1], "0") != 0 && std::strcmp(argv[i + 1], "1") != 0)) {
        std::fprintf(stderr, "quorla-cli convert : --format attend 0 ou 1\n");
        return kExitUsage;
      }
      // Only "0" or "1" gets this far, so one character holds the whole value. The increment skips
      // it, or the loop would take it for a file name.
      format = argv[++i][0] - '0';
    } else if (!in) {
      in = argv[i];
    } else if (!out) {
      out = argv[i];
    } else {
      std::fprintf(stderr, "quorla-cli convert : argument en trop « %s »\n", argv[i]);
      return kExitUsage;
    }
  }
  if (!in || !out) {
    std::fprintf(stderr, "Utilisation : quorla-cli convert ENTREE SORTIE [--format 0|1]\n");
    return kExitUsage;
  }
  // Both kinds are checked before anything is read, so an unusable output name is reported as a
  // usage error even when the input is missing too.
  const SongFileKind inKind = KindOfPath(in);
  const SongFileKind outKind = KindOfPath(out);
  if (inKind == SongFileKind::kUnknown || outKind == SongFileKind::kUnknown) {
    std::fprintf(stderr, "quorla-cli convert : les fichiers doivent finir par .mid ou .qrl\n");
    return kExitUsage;
  }
  auto song = std::make_unique<CSong>();
  FileFailure why = FileFailure::None;
  if (!ReadSongFile(*song, in, inKind, &why)) {
    std::fprintf(stderr, "quorla-cli : on ne peut pas ouvrir le fichier « %s » : %s\n", in, FileFailureText(why));
    return kExitFileError;
  }
  // The output's extension picks the writer. The format matters only for MIDI; with a .qrl output
  // --format is accepted and has no effect.
  const int written = outKind == SongFileKind::kMidi
                          ? ExportMidiFile(*song, out, format == 0 ? kExportFormat0 : kExportFormat1, &why)
                          : Save(*song, out, &why);
  if (!written) {
    std::fprintf(stderr, "quorla-cli : on ne peut pas écrire le fichier « %s » : %s\n", out, FileFailureText(why));
    return kExitFileError;
  }
  return kExitOk;
}
