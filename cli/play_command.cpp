// quorla-cli play FILE [--output N] [--from POSITION]: plays a song through a MIDI output until
// its end or Ctrl-C, then stops cleanly (every sounding note ended).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cli/commands.h"
#include "cli/song_files.h"
#include "engine/midi_engine.h"
#include "model/settings.h"
#include "model/song.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

bool ParseInt(const char* text, int& value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

// A position as the command block shows it ("0003.02.120": bar, beat, tick, from 1, 1, 0) or a
// plain tick number. -1 when it cannot be read.
int ParsePosition(const CSong& song, const char* text) {
  int tick = 0;
  if (std::strchr(text, '.') == nullptr) return ParseInt(text, tick) && tick >= 0 ? tick : -1;
  int bar = 0, beat = 0, sub = 0;
  char rest = 0;
  if (std::sscanf(text, "%d.%d.%d%c", &bar, &beat, &sub, &rest) != 3 || bar < 1 || beat < 1 || sub < 0) return -1;
  for (int b = 1; b < bar; ++b) tick = song.NextBarTick(tick);
  uint8_t sig[4];
  song.GetTimeSignatureAt(tick, sig);
  int beatLength = song.GetTicksPerQuarter() * 4 / (1 << (sig[1] & 7));
  return tick + (beat - 1) * beatLength + sub;
}

}  // namespace

int RunPlayCommand(int argc, char** argv) {
  const char* usage = "Utilisation : quorla-cli play FICHIER [--output N] [--from POSITION]\n";
  const char* path = nullptr;
  const char* from = nullptr;
  int output = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
      if (!ParseInt(argv[++i], output)) {
        std::fputs(usage, stderr);
        return kExitUsage;
      }
    } else if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
      from = argv[++i];
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      std::fputs(usage, stderr);
      return kExitUsage;
    }
  }
  SongFileKind kind = path ? KindOfPath(path) : SongFileKind::kUnknown;
  if (kind == SongFileKind::kUnknown) {
    std::fputs(usage, stderr);
    return kExitUsage;
  }
  Settings settings;
  SetDefaultSettings(settings);
  settings.outputDevice = output;
  settings.inputDevice = -1;  // playing needs no input
  CSong song(&settings);
  if (!ReadSongFile(song, path, kind)) {
    std::fprintf(stderr, "quorla-cli : impossible de lire « %s »\n", path);
    return kExitFileError;
  }
  int start = from ? ParsePosition(song, from) : 0;
  if (start < 0) {
    std::fprintf(stderr, "quorla-cli : position illisible « %s »\n", from);
    return kExitUsage;
  }

  CMidiEngine engine(&settings);
  engine.Init(&song);
  if (!engine.HasOutput()) {
    std::fprintf(stderr, "quorla-cli : la sortie MIDI %d ne s'ouvre pas\n", output);
    engine.Shutdown();
    return kExitFileError;
  }
  engine.WaitForOutput();
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  engine.SetPosition(start);
  if (!engine.Play(0)) {
    std::fprintf(stderr, "quorla-cli : la lecture ne démarre pas\n");
    engine.Shutdown();
    return kExitFileError;
  }
  while (engine.playing.load() && !interrupted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  engine.Stop();
  engine.CheckDevices();
  if (engine.devicesLost.load() > 0) {
    std::fprintf(stderr, "quorla-cli : la sortie MIDI %d a été perdue (son serveur s'est arrêté)\n", output);
    engine.Shutdown();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return kExitFileError;
  }
  char position[32];
  song.FormatPosition(static_cast<int>(engine.positionTick.load()), position);
  std::printf("%s %s\n", interrupted ? "interrompu à" : "fin à", position);
  // Let the synthesizer's last sound leave the audio buffers before the device closes.
  if (output == -1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  engine.Shutdown();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  return kExitOk;
}
