// quorla-cli: the song files without the user interface.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

// One row per command; a new command adds its row here, its file to CMakeLists.txt and its
// section to the manual page.
const Command kCommands[] = {
    {"convert", RunConvertCommand, "convert ENTREE SORTIE [--format 0|1]"},
    {"dump", RunDumpCommand, "dump FICHIER"},
    {"recover", RunRecoverCommand, "recover [FICHIER SORTIE.qrl] [--folder DOSSIER]"},
    {"ports", RunEngineCommand, "ports"},
    {"play", RunEngineCommand,
     "play FICHIER [--output N] [--from POSITION] [--soundfont FICHIER.sf2] [--audio-driver pulseaudio|alsa|jack]"},
    {"panic", RunEngineCommand, "panic [--output N]"},
    {"render", RunEngineCommand, "render FICHIER SORTIE.wav|.flac|.ogg [--rate HZ] [--soundfont SF2] [--from POSITION] [--to POSITION] [--tail SECONDES] [--float]"},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "Utilisation :\n");
  std::fprintf(out, "  quorla-cli [--help | --version]\n");
  std::fprintf(out, "  quorla-cli --verbose COMMANDE … (le journal écrit aussi ses détails)\n");
  for (const Command& command : kCommands) std::fprintf(out, "  quorla-cli %s\n", command.usage);
  std::fprintf(out, "Les fichiers .mid sont importés ou exportés, les fichiers .qrl chargés ou enregistrés.\n");
  std::fprintf(out, "Journal : $XDG_STATE_HOME/quorla/quorla.log (par défaut ~/.local/state/quorla/quorla.log).\n");
  std::fprintf(out, "Codes de sortie : 0 réussite, 1 fichier ou périphérique en échec, 2 erreur d'utilisation,\n"
                    "130 lecture interrompue par Ctrl-C.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The options before the command; "+" stops at the command, whose own options follow it.
  const option options[] = {
      {"help", no_argument, nullptr, 'h'},
      {"verbose", no_argument, nullptr, 'B'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;  // the messages below are French
  for (int c; (c = getopt_long(argc, argv, "+hV", options, nullptr)) != -1;) {
    switch (c) {
      case 'h':
        PrintUsage(stdout);
        return kExitOk;
      case 'V':
        std::printf("quorla-cli " QUORLA_VERSION "\n");
        return kExitOk;
      case 'B':
        // The engine commands run in another program: it finds the choice in its environment.
        setenv(kVerboseVariable, "1", 1);
        break;
      default:
        std::fprintf(stderr, "quorla-cli : option inconnue « %s »\n", argv[optind - 1]);
        PrintUsage(stderr);
        return kExitUsage;
    }
  }
  if (optind >= argc) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const char* name = argv[optind];
  if (std::strcmp(name, "help") == 0) {
    PrintUsage(stdout);
    return kExitOk;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(name, command.name) == 0) return command.run(argc - optind, argv + optind);
  }
  std::fprintf(stderr, "quorla-cli : commande inconnue « %s »\n", name);
  PrintUsage(stderr);
  return kExitUsage;
}
