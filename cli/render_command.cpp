// quorla-cli render FILE OUT [--rate N] [--soundfont PATH] [--from POS] [--to POS] [--tail SECONDS]
// [--float]: plays the song through the built-in synthesizer on a simulated clock, as fast as it
// renders, into a WAVE, FLAC or Ogg file (by OUT's extension).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture/offline_render.h"
#include "cli/commands.h"
#include "cli/position_text.h"
#include "cli/refusal.h"
#include "cli/settings_sound_keys.h"
#include "cli/song_files.h"
#include "engine/synth_options.h"
#include "model/settings.h"
#include "model/song.h"

namespace {

// The number of the signal that asked to stop, 0 while none did: the render is cancelled at its
// next piece, which deletes the unfinished file.
volatile std::sig_atomic_t interrupted = 0;

// Only stores the number, since a signal handler may do very little; the progress callback reads
// it later, in normal code.
void OnInterrupt(int number) { interrupted = number; }

constexpr const char* kUsage =
    "Utilisation : quorla-cli render FICHIER SORTIE.wav|.flac|.ogg [--rate HZ] [--soundfont SF2]\n"
    "              [--from POSITION] [--to POSITION] [--tail SECONDES] [--float]\n";

// Prints the usage text and gives the exit code, so that callers can write return Usage().
int Usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// Accepts text that is a number from its first to its last character and lies within low to high,
// both included. On failure value is left as it was.
bool ParseNumber(const char* text, double low, double high, double& value) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // The range test is negated as a whole so that "nan", which strtod accepts, is refused: every
  // comparison with it is false.
  if (end == text || *end != '\0' || !(v >= low && v <= high)) return false;
  value = v;
  return true;
}

// "[#####     ]  50 %" redrawn in place, only when stderr is a terminal.
class ProgressBar {
public:
  ProgressBar() : shown(isatty(STDERR_FILENO) == 1) {}
  void Show(double fraction) {
    if (!shown) return;
    const int percent = static_cast<int>(fraction * 100.0);
    // The callback may report far more often than the percentage moves, so the bar is redrawn only
    // when the whole percent changes.
    if (percent == last) return;
    last = percent;
    char bar[41];
    // Integer division rounds down: 50 % fills 20 of the 40 cells, 2 % fills none and 3 % fills
    // one.
    const int filled = percent * 40 / 100;
    for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : ' ';
    bar[40] = '\0';
    std::fprintf(stderr, "\r[%s] %3d %%", bar, percent);
    std::fflush(stderr);
  }
  // Ends the redrawn line, so that what follows on stderr starts on a line of its own. Does
  // nothing if no bar was drawn.
  void End() {
    if (shown && last >= 0) std::fputc('\n', stderr);
  }

private:
  bool shown;
  // -1 means nothing drawn yet; it differs from 0, so that a first report of 0 % is shown.
  int last = -1;
};

}  // namespace

// Checks everything the arguments alone can tell before loading the song, then reads the
// positions, renders with the signals caught, and turns the result into a message and an exit
// code.
int RunRenderCommand(int argc, char** argv) {
  const char* input = nullptr;
  const char* output = nullptr;
  const char* from = nullptr;
  const char* to = nullptr;
  OfflineRenderOptions options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // An option missing its value matches none of the branches below and, starting with a dash,
    // ends in the usage text.
    const bool hasValue = i + 1 < argc;
    double number = 0;
    if (std::strcmp(arg, "--rate") == 0 && hasValue) {
      // The range check runs first, so the cast to int cannot overflow. The comparison then
      // refuses fractions: 44100.5 becomes 44100 and differs.
      if (!ParseNumber(argv[++i], 8000, 192000, number) || number != static_cast<int>(number)) return Usage();
      options.sampleRate = static_cast<int>(number);
    } else if (std::strcmp(arg, "--soundfont") == 0 && hasValue) {
      options.soundFont = argv[++i];
    } else if (std::strcmp(arg, "--from") == 0 && hasValue) {
      from = argv[++i];
    } else if (std::strcmp(arg, "--to") == 0 && hasValue) {
      to = argv[++i];
    } else if (std::strcmp(arg, "--tail") == 0 && hasValue) {
      if (!ParseNumber(argv[++i], 0, 600, number)) return Usage();
      options.tailSeconds = number;
    } else if (std::strcmp(arg, "--float") == 0) {
      options.sampleFormat = AudioSampleFormat::kFloat32;
    } else if (arg[0] != '-' && !input) {
      input = arg;
    } else if (arg[0] != '-' && !output) {
      output = arg;
    } else {
      return Usage();
    }
  }
  const SongFileKind kind = input ? KindOfPath(input) : SongFileKind::kUnknown;
  if (kind == SongFileKind::kUnknown || !output) return Usage();
  const AudioFileType type = AudioFileTypeOfPath(output);
  if (type == AudioFileType::kUnknown) return Usage();
  if (options.sampleFormat == AudioSampleFormat::kFloat32 && type != AudioFileType::kWave) {
    Refuse("quorla-cli", "--float ne vaut que pour un fichier .wav");
    return kExitUsage;
  }
  // The soundfont as play chooses it: --soundfont, else QUORLA_SOUNDFONT, else the settings file's.
  options.soundFont = ChooseSynthOptions(options.soundFont, "", ReadSettingsSoundKeys().soundFont, "").soundFont;

  Settings settings;
  SetDefaultSettings(settings);
  CSong song(&settings);
  FileFailure why = FileFailure::None;
  if (!ReadSongFile(song, input, kind, &why)) {
    Refuse("quorla-cli", "impossible de lire « %s » : %s", input, FileFailureText(why));
    return kExitFileError;
  }
  // Positions can be read only now, because the bar lengths that turn a bar number into a tick
  // come from the loaded song.
  options.fromTick = from ? ParsePosition(song, from) : 0;
  options.toTick = to ? ParsePosition(song, to) : -1;
  // -1 in toTick means both "no --to" and "unreadable", so the test on to tells them apart.
  // fromTick is 0 without --from, so a negative one implies that from is set and can be printed.
  if (options.fromTick < 0 || (to && options.toTick < 0)) {
    Refuse("quorla-cli", "position illisible « %s » (attendu MESURE.TEMPS.TICK, comme 0003.02.120, ou un nombre de ticks)",
           options.fromTick < 0 ? from : to);
    return kExitUsage;
  }

  // Clears a signal left from an earlier run in the same process, which would cancel this render
  // at once.
  interrupted = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  std::signal(SIGHUP, OnInterrupt);
  // Past the file size limit a write fails with a reason instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  ProgressBar bar;
  RenderReport report;
  const RenderResult result = RenderSongToFile(
      song, output, options,
      [&bar](double fraction) {
        bar.Show(fraction);
        // Answering 0 cancels the render, 1 lets it go on.
        return interrupted ? 0 : 1;
      },
      &report);
  // Must come before the messages below, or they would be printed on the bar's own line.
  bar.End();
  // From here a signal has its default effect again; interrupted keeps its number for the exit
  // code below.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  switch (result) {
    case RenderResult::kDone: return kExitOk;
    case RenderResult::kBadRange:
      Refuse("quorla-cli", "l'intervalle à rendre est vide (--from doit précéder --to et le dernier événement)");
      return kExitUsage;
    case RenderResult::kBadFormat: return Usage();
    case RenderResult::kEmptySong:
      Refuse("quorla-cli", "le morceau « %s » ne joue aucun événement : rien à rendre", input);
      return kExitFileError;
    case RenderResult::kTooLong:
      // Both values are seconds shown as hours: 90000 s is printed as 25 h.
      Refuse("quorla-cli", "le rendu durerait %.0f h (plus de %.0f h de son) : choisissez un intervalle plus court avec --from et --to",
             report.seconds / 3600.0, kLongestRenderSeconds / 3600.0);
      return kExitUsage;
    case RenderResult::kNoSoundFont:
      // An empty path means that no soundfont was found at all; otherwise one was found but did
      // not load, and the message names it.
      if (report.soundFont.empty())
        Refuse("quorla-cli",
               "aucune banque de sons General MIDI trouvée (installez timgm6mb-soundfont, ou indiquez --soundfont "
               "FICHIER.sf2 ou la variable QUORLA_SOUNDFONT)");
      else
        Refuse("quorla-cli", "la banque de sons « %s » ne se charge pas : %s", report.soundFont.c_str(),
               report.soundFontProblem ? report.soundFontProblem : "FluidSynth ne la charge pas");
      return kExitFileError;
    case RenderResult::kCancelled:
      Refuse("quorla-cli", "rendu interrompu : « %s » n'est pas écrit", output);
      // The signal's number, 2 for SIGINT, is added to the base so that the shell can tell which
      // one stopped the command.
      return interrupted ? kExitSignalBase + interrupted : kExitFileError;
    case RenderResult::kWriteFailed: break;
  }
  Refuse("quorla-cli", "impossible d'écrire « %s » : %s", output, FileFailureText(report.writeFailure));
  return kExitFileError;
}
