// quorla-cli recover [FICHIER SORTIE.qrl] [--folder DOSSIER]: lists the recovery files the
// program left (one line each: name, state, song, time written, size), or writes the song that
// one of them holds to a .qrl file. FICHIER is a name from the list or a path. Nothing in the
// folder is changed: bad files are only reported.
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files/file_bytes.h"
#include "files/qrl_file.h"
#include "files/recovery_file.h"
#include "model/song.h"

namespace {

constexpr char kUsage[] = "Utilisation : quorla-cli recover [FICHIER SORTIE.qrl] [--folder DOSSIER]\n";

// Local time as text; the "?" stays when localtime_r cannot convert the value.
std::string TimeText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm local{};
  char text[32] = "?";
  if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Prints one line per entry, its form chosen by the entry's state. Finding nothing, or only
// unusable files, still counts as success, because the listing itself worked.
int List(const std::string& folder) {
  const std::vector<RecoveryEntry> entries = ScanRecoveryFolder(folder);
  if (entries.empty()) {
    std::printf("Aucun fichier de récupération dans %s\n", folder.c_str());
    return kExitOk;
  }
  for (const RecoveryEntry& entry : entries) {
    switch (entry.state) {
      case RecoveryState::Usable: {
        const std::string name = RecoverySongName(entry.header);
        // The header keeps milliseconds while TimeText takes seconds, hence the division by 1000.
        std::printf("%s  récupérable  « %s »  %s  %llu octets\n", entry.name.c_str(),
                    name.empty() ? "sans titre" : name.c_str(), TimeText(entry.header.writtenAtMs / 1000).c_str(),
                    static_cast<unsigned long long>(entry.songBytes));
        break;
      }
      case RecoveryState::Running:
        std::printf("%s  programme en cours (%d)\n", entry.name.c_str(), static_cast<int>(entry.header.owner.pid));
        break;
      case RecoveryState::Bad:
        std::printf("%s  inutilisable (%s)\n", entry.name.c_str(), entry.problem.c_str());
        break;
    }
  }
  return kExitOk;
}

// Extracts the song in three steps: read the recovery file, load its song bytes as a test, then
// write those same bytes to out. The output is opened only after both checks pass, so a bad
// recovery file leaves an existing out untouched.
int Write(const std::string& folder, const std::string& which, const char* out) {
  // A bare name is looked up in the folder; anything with a slash is a path of its own, so "./a"
  // means the current directory and ignores --folder.
  const std::string path = which.find('/') == std::string::npos ? folder + "/" + which : which;
  RecoveryHeader header;
  std::vector<uint8_t> bytes;
  std::string problem;
  if (!ReadRecoveryFile(path, header, bytes, &problem)) {
    std::fprintf(stderr, "quorla-cli : « %s » n'est pas un fichier de récupération utilisable : %s\n", path.c_str(),
                 problem.c_str());
    return kExitFileError;
  }
  // The song must load as the program would load it; what is written is its bytes as they are.
  auto song = std::make_unique<CSong>();
  // This song serves only the test load and is dropped on return; nothing is saved from it.
  song->Reset();
  FileFailure why = FileFailure::None;
  if (!LoadSongBytes(*song, bytes.data(), bytes.size(), nullptr, &why)) {
    std::fprintf(stderr, "quorla-cli : le morceau de « %s » est illisible : %s\n", path.c_str(), FileFailureText(why));
    return kExitFileError;
  }
  ReplacingFileWriter writer;
  // The three steps run in this order and stop at the first failure. A short count from fwrite is
  // a failure too, so Commit is not reached with a truncated file.
  if (!writer.Open(out) || std::fwrite(bytes.data(), 1, bytes.size(), writer.File()) != bytes.size() ||
      !writer.Commit()) {
    std::fprintf(stderr, "quorla-cli : on ne peut pas écrire le fichier « %s » : %s\n", out,
                 FileFailureText(writer.Failure()));
    return kExitFileError;
  }
  std::printf("« %s » écrit dans %s (venait de %s)\n", path.c_str(), out,
              header.filePath.empty() ? "un morceau jamais enregistré" : header.filePath.c_str());
  return kExitOk;
}

}  // namespace

// No file argument lists the folder, two write a song, and one alone gets the usage text. --folder
// may stand anywhere among them, and the last one given wins.
int RunRecoverCommand(int argc, char** argv) {
  std::string folder = DefaultRecoveryFolder();
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--folder") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "quorla-cli recover : --folder attend un dossier\n");
        return kExitUsage;
      }
      folder = argv[++i];
    } else if (files.size() < 2) {
      // Anything but --folder counts as a file name, even with a leading dash.
      files.push_back(argv[i]);
    } else {
      std::fprintf(stderr, "quorla-cli recover : argument en trop « %s »\n", argv[i]);
      return kExitUsage;
    }
  }
  if (files.empty()) return List(folder);
  if (files.size() != 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const size_t length = std::strlen(files[1]);
  // The length test comes first so that the pointer to the last four characters stays inside the
  // text: "a.QRL" has length 5, is compared from offset 1 and passes.
  if (length < 4 || strcasecmp(files[1] + length - 4, ".qrl") != 0) {
    std::fprintf(stderr, "quorla-cli recover : le fichier écrit doit finir par .qrl\n");
    return kExitUsage;
  }
  return Write(folder, files[0], files[1]);
}
