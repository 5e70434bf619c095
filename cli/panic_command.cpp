// quorla-cli panic [--output N]: silences a MIDI output at once (every note off, sustain off,
// all sound off, controllers and pitch bend reset on all 16 channels), for a device left
// sounding by another program or a crash.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cli/commands.h"
#include "engine/midi_engine.h"
#include "model/settings.h"

int RunPanicCommand(int argc, char** argv) {
  const char* usage = "Utilisation : quorla-cli panic [--output N]\n";
  int output = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long value = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0' || end == argv[i] || value < -1 || value > 1000) {
        std::fputs(usage, stderr);
        return kExitUsage;
      }
      output = static_cast<int>(value);
    } else {
      std::fputs(usage, stderr);
      return kExitUsage;
    }
  }
  Settings settings;
  SetDefaultSettings(settings);
  settings.outputDevice = output;
  settings.inputDevice = -1;
  CMidiEngine engine(&settings);
  engine.Init(nullptr);
  if (!engine.HasOutput()) {
    std::fprintf(stderr, "quorla-cli : la sortie MIDI %d ne s'ouvre pas\n", output);
    engine.Shutdown();
    return kExitFileError;
  }
  engine.Panic();
  // The port hands its messages to the system asynchronously: let them leave before it closes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::printf("sortie %d réduite au silence\n", output);
  engine.Shutdown();
  return kExitOk;
}
