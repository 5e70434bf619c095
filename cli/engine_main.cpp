// quorla-cli-engine: the commands of quorla-cli that drive the MIDI engine, started by
// quorla-cli with the command's name and arguments.
#include <cstdio>
#include <cstring>

#include "cli/commands.h"

namespace {

struct EngineCommand {
  const char* name;
  int (*run)(int argc, char** argv);
};

const EngineCommand kEngineCommands[] = {
    {"ports", RunPortsCommand},
    {"play", RunPlayCommand},
    {"panic", RunPanicCommand},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2)
    for (const EngineCommand& command : kEngineCommands)
      if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
  std::fprintf(stderr, "quorla-cli-engine : lancé par quorla-cli (voir quorla-cli --help)\n");
  return kExitUsage;
}
