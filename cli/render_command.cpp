// quorla-cli render FILE OUT [--rate N] [--soundfont PATH] [--from POS] [--to POS] [--tail SECONDS]
// [--float]: plays the song through the built-in synthesizer on a simulated clock, as fast as it
// renders, into a WAVE, FLAC or Ogg file (by OUT's extension).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture/offline_render.h"
#include "cli/commands.h"
#include "cli/position_text.h"
#include "cli/song_files.h"
#include "model/settings.h"
#include "model/song.h"

namespace {

constexpr const char* kUsage =
    "Utilisation : quorla-cli render FICHIER SORTIE.wav|.flac|.ogg [--rate HZ] [--soundfont SF2]\n"
    "              [--from POSITION] [--to POSITION] [--tail SECONDES] [--float]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// Accepts the text only if all of it is a number from low to high, both included; value stays
// untouched otherwise. The range test is written as a negated "inside" so that NaN, which strtod
// can return and which fails every comparison, is refused too.
bool ParseNumber(const char* text, double low, double high, double& value) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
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
    // Redraws only when the whole percentage changes, so frequent progress reports do not flood
    // the terminal.
    if (percent == last) return;
    last = percent;
    char bar[41];
    // Scales the percentage to 40 cells: 50 % fills 50 * 40 / 100 = 20 of them. The 41st char of
    // the array is the terminator.
    const int filled = percent * 40 / 100;
    for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : ' ';
    bar[40] = '\0';
    std::fprintf(stderr, "\r[%s] %3d %%", bar, percent);
    std::fflush(stderr);
  }
  void End() {
    // last is still -1 if nothing was drawn, so a render that ends before its first report prints
    // no stray line break.
    if (shown && last >= 0) std::fputc('\n', stderr);
  }

private:
  bool shown;
  int last = -1;
};

}  // namespace

int RunRenderCommand(int argc, char** argv) {
  const char* input = nullptr;
  const char* output = nullptr;
  const char* from = nullptr;
  const char* to = nullptr;
  OfflineRenderOptions options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // An option that needs a value but stands last matches none of the value branches; as it
    // begins with '-', it is no path either and ends in the usage text.
    const bool hasValue = i + 1 < argc;
    double number = 0;
    if (std::strcmp(arg, "--rate") == 0 && hasValue) {
      // The range is checked first, so the cast to int cannot overflow. The comparison then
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
      // The first bare argument is the song and the second the output; a third finds both taken
      // and is refused.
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
  // Tested after the loop because --float may come before the output path that decides the file
  // type.
  if (options.sampleFormat == AudioSampleFormat::kFloat32 && type != AudioFileType::kWave) {
    std::fputs("quorla-cli : --float ne vaut que pour un fichier .wav\n", stderr);
    return kExitUsage;
  }

  // Declared before the song, which is given its address, so that the settings are destroyed after
  // it.
  Settings settings;
  SetDefaultSettings(settings);
  CSong song(&settings);
  if (!ReadSongFile(song, input, kind)) {
    std::fprintf(stderr, "quorla-cli : impossible de lire « %s »\n", input);
    return kExitFileError;
  }
  // Positions are read only once the song is loaded, since a bar number becomes a tick through
  // that song's time signatures.
  options.fromTick = from ? ParsePosition(song, from) : 0;
  options.toTick = to ? ParsePosition(song, to) : -1;
  // A toTick of -1 also stands for "no --to given", so it counts as an error only when the option
  // was present.
  if (options.fromTick < 0 || (to && options.toTick < 0)) {
    std::fprintf(stderr, "quorla-cli : position illisible « %s »\n", options.fromTick < 0 ? from : to);
    return kExitUsage;
  }

  ProgressBar bar;
  const RenderResult result = RenderSongToFile(song, output, options, [&bar](double fraction) {
    bar.Show(fraction);
    return 1;
  });
  bar.End();
  switch (result) {
    case RenderResult::kDone: return kExitOk;
    case RenderResult::kBadRange:
      std::fputs("quorla-cli : l'intervalle à rendre est vide\n", stderr);
      return kExitUsage;
    case RenderResult::kBadFormat: return Usage();
    case RenderResult::kNoSoundFont:
      std::fputs("quorla-cli : aucune banque de sons (.sf2) ne se charge\n", stderr);
      return kExitFileError;
    case RenderResult::kCancelled:
    case RenderResult::kWriteFailed: break;
  }
  std::fprintf(stderr, "quorla-cli : impossible d'écrire « %s »\n", output);
  return kExitFileError;
}
