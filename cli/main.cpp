// quorla-cli: the song files without the user interface.
#include <cstdio>
#include <cstring>

#include "cli/commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

// One row per command; a new command adds its row here and its file to CMakeLists.txt.
const Command kCommands[] = {
    {"convert", RunConvertCommand, "convert ENTREE SORTIE [--format 0|1]"},
    {"dump", RunDumpCommand, "dump FICHIER"},
    {"ports", RunPortsCommand, "ports"},
    {"play", RunPlayCommand, "play FICHIER [--output N] [--from POSITION]"},
    {"render", RunRenderCommand, "render FICHIER SORTIE.wav|.flac|.ogg [--rate HZ] [--soundfont SF2] [--from POSITION] [--to POSITION] [--tail SECONDES] [--float]"},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "Utilisation :\n");
  for (const Command& command : kCommands) std::fprintf(out, "  quorla-cli %s\n", command.usage);
  std::fprintf(out, "Les fichiers .mid sont importés ou exportés, les fichiers .qrl chargés ou enregistrés.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    PrintUsage(stdout);
    return kExitOk;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "quorla-cli : commande inconnue « %s »\n", argv[1]);
  PrintUsage(stderr);
  return kExitUsage;
}
