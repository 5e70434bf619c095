// `ports` and `play` need the MIDI engine, and with it the audio and MIDI libraries it links
// (the synthesizer's alone pulls in dozens). Conversions and dumps never use them, so
// quorla-cli does not link them: it hands these commands to quorla-cli-engine, which does.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace {

// The folder of the running executable, empty when it cannot be read.
std::string OwnFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  std::string folder(path);
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

}  // namespace

int RunEngineCommand(int argc, char** argv) {
  const std::string folder = OwnFolder();
  // Beside quorla-cli in a build folder; in libexec when installed.
  const std::string candidates[] = {folder + "/quorla-cli-engine", folder + "/../libexec/quorla/quorla-cli-engine"};
  std::vector<char*> arguments;
  arguments.push_back(nullptr);
  for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  for (const std::string& candidate : candidates) {
    if (folder.empty() || access(candidate.c_str(), X_OK) != 0) continue;
    arguments[0] = const_cast<char*>(candidate.c_str());
    execv(candidate.c_str(), arguments.data());
    std::fprintf(stderr, "quorla-cli : %s : %s\n", candidate.c_str(), std::strerror(errno));
    return kExitFileError;
  }
  std::fprintf(stderr, "quorla-cli : la commande « %s » demande quorla-cli-engine, introuvable\n", argv[0]);
  return kExitFileError;
}
