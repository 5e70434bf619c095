// quorla-cli-engine: the commands of quorla-cli that drive the MIDI engine, started by
// quorla-cli with the command's name and arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/commands.h"
#include "engine/log.h"

namespace {

struct EngineCommand {
  const char* name;
  int (*run)(int argc, char** argv);
};

const EngineCommand kEngineCommands[] = {
    {"ports", RunPortsCommand},
    {"play", RunPlayCommand},
    {"panic", RunPanicCommand},
    {"render", RunRenderCommand},
};

}  // namespace

int main(int argc, char** argv) {
  const char* verbose = std::getenv(kVerboseVariable);
  qlog::Open(verbose && verbose[0] == '1');
  if (argc >= 2)
    for (const EngineCommand& command : kEngineCommands)
      if (std::strcmp(argv[1], command.name) == 0) {
        const int code = command.run(argc - 1, argv + 1);
        qlog::Close();
        return code;
      }
  std::fprintf(stderr, "quorla-cli-engine : lancé par quorla-cli (voir quorla-cli --help)\n");
  return kExitUsage;
}
