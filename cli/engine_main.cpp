// quorla-cli-engine: the commands of quorla-cli that drive the MIDI engine, started by
// quorla-cli with the command's name and arguments.
#include <cstdio>
#include <cstring>

#include "cli/commands.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "ports") == 0) return RunPortsCommand(argc - 1, argv + 1);
  if (argc >= 2 && std::strcmp(argv[1], "play") == 0) return RunPlayCommand(argc - 1, argv + 1);
  std::fprintf(stderr, "Utilisation :\n  quorla-cli ports\n  quorla-cli play FICHIER [--output N] [--from POSITION]\n");
  return kExitUsage;
}
