// quorla-cli play FILE [--output N] [--from POSITION] [--soundfont PATH] [--audio-driver NAME]:
// plays a song through a MIDI output until its end or Ctrl-C, then stops cleanly (every sounding
// note ended). The built-in synthesizer that cannot sound is refused rather than played silent;
// one whose audio server goes away while playing is reconnected, or the command fails.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "cli/commands.h"
#include "cli/settings_sound_keys.h"
#include "cli/song_files.h"
#include "engine/log.h"
#include "engine/midi_engine.h"
#include "engine/synth_options.h"
#include "model/settings.h"
#include "model/song.h"

namespace {

// The number of the signal that asked to stop, 0 while none did.
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int number) { interrupted = number; }

bool ParseInt(const char* text, int& value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

// Bar, beat and tick within the beat, compared in that order.
struct BarBeatTick {
  long long bar = 0, beat = 0, sub = 0;
  bool operator<(const BarBeatTick& o) const {
    return bar != o.bar ? bar < o.bar : beat != o.beat ? beat < o.beat : sub < o.sub;
  }
  bool operator==(const BarBeatTick& o) const { return bar == o.bar && beat == o.beat && sub == o.sub; }
};

BarBeatTick PositionOf(const CSong& song, int tick) {
  char text[32];
  song.FormatPosition(tick, text);
  BarBeatTick p;
  std::sscanf(text, "%lld.%lld.%lld", &p.bar, &p.beat, &p.sub);
  return p;
}

// Why a --from position was refused.
enum class PositionError { None, Unreadable, NotInTheSong, BeyondTheSong };

// A position as the command block shows it ("0003.02.120": bar, beat, tick, from 1, 1, 0) or a
// plain tick number, within the song (0 to its end). The bar-beat-tick form must name a
// position the command block would show, so a beat past the bar's last or a tick past the
// beat's last is refused rather than carried over.
PositionError ParsePosition(const CSong& song, const char* text, int& tick) {
  const int end = song.GetSongEnd();
  if (std::strchr(text, '.') == nullptr) {
    if (!ParseInt(text, tick) || tick < 0) return PositionError::Unreadable;
    return tick <= end ? PositionError::None : PositionError::BeyondTheSong;
  }
  int fields[3] = {};
  const char* field = text;
  for (int i = 0; i < 3; ++i) {
    const char* dot = std::strchr(field, '.');
    if ((i < 2) != (dot != nullptr)) return PositionError::Unreadable;  // exactly three fields
    const std::string part = dot ? std::string(field, dot) : std::string(field);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || !ParseInt(part.c_str(), fields[i])) {
      return PositionError::Unreadable;
    }
    field = dot ? dot + 1 : field;
  }
  const BarBeatTick wanted{fields[0], fields[1], fields[2]};
  if (wanted.bar < 1 || wanted.beat < 1) return PositionError::Unreadable;
  // Positions grow with the tick: find the first tick of the song at or past the one asked for.
  int low = 0, high = end;
  if (PositionOf(song, end) < wanted) return PositionError::BeyondTheSong;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (PositionOf(song, middle) < wanted) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (!(PositionOf(song, low) == wanted)) return PositionError::NotInTheSong;
  tick = low;
  return PositionError::None;
}

// What the built-in synthesizer lacks and how to get it, or null when it can sound.
const char* SilenceReason(SoundProblem problem) {
  switch (problem) {
    case SoundProblem::NoSoundFont:
      return "aucune banque de sons General MIDI trouvée (installez timgm6mb-soundfont, ou indiquez "
             "--soundfont FICHIER.sf2 ou la variable QUORLA_SOUNDFONT)";
    case SoundProblem::NoAudioServer:
      return "aucun serveur audio (démarrez PulseAudio, PipeWire ou JACK, choisissez --audio-driver, "
             "ou une sortie MIDI externe avec --output N)";
    case SoundProblem::None:
    case SoundProblem::Pending: break;
  }
  return nullptr;
}

}  // namespace

int RunPlayCommand(int argc, char** argv) {
  const char* usage =
      "Utilisation : quorla-cli play FICHIER [--output N] [--from POSITION] [--soundfont FICHIER.sf2]\n"
      "                                      [--audio-driver pulseaudio|alsa|jack]\n";
  const char* path = nullptr;
  const char* from = nullptr;
  std::string soundFont, audioDriver;
  int output = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
      if (!ParseInt(argv[++i], output)) {
        std::fputs(usage, stderr);
        return kExitUsage;
      }
    } else if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
      from = argv[++i];
    } else if (std::strcmp(argv[i], "--soundfont") == 0 && i + 1 < argc && argv[i + 1][0]) {
      soundFont = argv[++i];
    } else if (std::strcmp(argv[i], "--audio-driver") == 0 && i + 1 < argc) {
      audioDriver = argv[++i];
      if (!IsKnownAudioDriver(audioDriver)) {
        std::fprintf(stderr, "quorla-cli : pilote audio inconnu « %s » (pulseaudio, alsa ou jack)\n", audioDriver.c_str());
        return kExitUsage;
      }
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
  FileFailure why = FileFailure::None;
  if (!ReadSongFile(song, path, kind, &why)) {
    std::fprintf(stderr, "quorla-cli : impossible de lire « %s » : %s\n", path, FileFailureText(why));
    return kExitFileError;
  }
  int start = 0;
  switch (from ? ParsePosition(song, from, start) : PositionError::None) {
    case PositionError::None: break;
    case PositionError::Unreadable:
      std::fprintf(stderr,
                   "quorla-cli : position illisible « %s » (attendu MESURE.TEMPS.TICK, comme 0003.02.120, "
                   "ou un nombre de ticks)\n",
                   from);
      return kExitUsage;
    case PositionError::NotInTheSong:
      std::fprintf(stderr, "quorla-cli : la position « %s » n'existe pas dans ce morceau (temps ou tick hors de la mesure)\n",
                   from);
      return kExitUsage;
    case PositionError::BeyondTheSong: {
      char last[32];
      song.FormatPosition(song.GetSongEnd(), last);
      std::fprintf(stderr, "quorla-cli : la position « %s » est après la fin du morceau (%s)\n", from, last);
      return kExitUsage;
    }
  }

  CMidiEngine engine(&settings);
  const SettingsSoundKeys keys = ReadSettingsSoundKeys();
  engine.SetSynthOptions(ChooseSynthOptions(soundFont, audioDriver, keys.soundFont, keys.audioDriver));
  engine.Init(&song);
  if (!engine.HasOutput()) {
    std::fprintf(stderr, "quorla-cli : la sortie MIDI %d ne s'ouvre pas\n", output);
    engine.Shutdown();
    return kExitFileError;
  }
  engine.WaitForOutput();
  if (const char* missing = SilenceReason(engine.OutputSoundProblem())) {
    qlog::Flush();
    std::fprintf(stderr, "quorla-cli : le synthétiseur intégré ne peut pas jouer : %s\n", missing);
    engine.Shutdown();
    return kExitFileError;
  }
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  engine.SetPosition(start);
  if (!engine.Play(RecordMode::kPlayOnly)) {
    std::fprintf(stderr, "quorla-cli : la lecture ne démarre pas\n");
    engine.Shutdown();
    return kExitFileError;
  }
  // The built-in synthesizer's audio server can go away while playing: the song plays on, the
  // user is told, and the stream is looked for again, as the program's window does; sound that
  // does not come back within kSilenceLimit, or a song that ends in silence, fails the command.
  // A stream that is still starting can look stalled for a moment, so a silence counts once it
  // has lasted kSilenceConfirmed.
  using SteadyClock = std::chrono::steady_clock;
  constexpr auto kSilenceConfirmed = std::chrono::seconds(3);
  constexpr auto kSilenceLimit = std::chrono::seconds(30);
  constexpr int kLoopsPerReconnect = 25;  // every half second
  bool silent = false, quiet = false;
  SteadyClock::time_point quietSince;
  for (int loop = 1; engine.playing.load() && !interrupted; ++loop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    qlog::Flush();
    if (output != -1) continue;
    const SoundProblem problem = engine.OutputSoundProblem();
    const auto now = SteadyClock::now();
    if (problem == SoundProblem::NoAudioServer && !quiet) {
      quiet = true;
      quietSince = now;
    } else if (problem == SoundProblem::None) {
      quiet = false;
      if (silent)
        std::fprintf(stderr, "quorla-cli : le serveur audio est revenu, le synthétiseur intégré joue de nouveau\n");
      silent = false;
    }
    if (quiet && !silent && now - quietSince >= kSilenceConfirmed) {
      silent = true;
      std::fprintf(stderr,
                   "quorla-cli : le synthétiseur intégré ne s'entend plus : le serveur audio est parti ; la "
                   "lecture continue et le son reprendra à son retour\n");
    }
    if (silent && loop % kLoopsPerReconnect == 0) engine.ReconnectPorts();
    if (silent && now - quietSince > kSilenceLimit) break;
  }
  engine.Stop();
  if (silent && !interrupted) {
    qlog::Flush();
    std::fprintf(stderr, "quorla-cli : le synthétiseur intégré ne peut pas jouer : %s\n",
                 SilenceReason(SoundProblem::NoAudioServer));
    engine.Shutdown();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return kExitFileError;
  }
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
  // Stopped by a signal, the command ends as the shell expects of one it killed.
  return interrupted ? kExitSignalBase + interrupted : kExitOk;
}
