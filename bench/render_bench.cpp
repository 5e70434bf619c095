// The offline render against FluidSynth's own file renderer at its best settings, side by side in
// one run, song by song: `fluidsynth -ni -z PERIOD -o synth.cpu-cores=N -F out.wav SF2 FILE` swept
// over period sizes and core counts (its fastest kept, and its fastest on one core as the CPU
// reference), then `quorla-cli render FILE out.wav --soundfont SF2`, each run in turn as a child
// process for several rounds. For each song: the median wall time, the median CPU time (user +
// system), the peak memory of each, whether two of our renders are byte-identical, and how far our
// mix is from a render of the same song on a single synthesizer (sample by sample, and loudness
// window by window).
//
//   render_bench [--rounds N] [--soundfont SF2] [--song FILE.mid]... [--dense-notes N] [--folder DIR]
//
// Without --song it renders five General MIDI songs of the openttd-openmsx package and a dense
// song of --dense-notes notes (16000 by default: 16 tracks always sounding) written here.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_song_file.h"
#include "capture/offline_render.h"
#include "files/smf_import.h"
#include "model/song.h"

namespace {

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKilobytes = 0;
  int ok = 0;
};

// Runs the command with its output silenced; wall time, the child's CPU time and peak resident size.
Run RunChild(std::vector<std::string> arguments) {
  Run run;
  const auto start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  run.peakKilobytes = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 16-bit stereo samples of a WAVE and its rate (0 when it is not one).
struct Samples {
  int rate = 0;
  std::vector<int16_t> data;
  double Seconds() const { return rate ? data.size() / 2.0 / rate : 0; }
};

Samples ReadWave(const std::string& path) {
  Samples samples;
  const std::vector<char> bytes = Bytes(path);
  auto word = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return samples;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = word(at + 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 16 <= bytes.size()) samples.rate = static_cast<int>(word(at + 12));
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      samples.data.resize(count);
      std::memcpy(samples.data.data(), &bytes[at + 8], count * 2);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

// The difference between two renders against the first's energy, in dB (over their common length).
double DifferenceDb(const Samples& a, const Samples& b) {
  const size_t n = std::min(a.data.size(), b.data.size());
  double signal = 0, difference = 0;
  for (size_t i = 0; i < n; ++i) {
    signal += double(a.data[i]) * a.data[i];
    const double d = double(a.data[i]) - b.data[i];
    difference += d * d;
  }
  return signal > 0 ? 10 * std::log10(std::max(difference, 1e-12) / signal) : 0;
}

// How far the loudness of two renders strays, window by window (100 ms): the largest deviation in
// dB over the windows where the first is above -60 dBFS. Unlike the sample difference above, a note
// started a few frames away does not count, the balance of the mix does.
double LevelDeviationDb(const Samples& a, const Samples& b) {
  const size_t window = static_cast<size_t>(a.rate / 10) * 2;
  const size_t n = std::min(a.data.size(), b.data.size());
  double worst = 0;
  for (size_t at = 0; window > 0 && at + window <= n; at += window) {
    double ea = 0, eb = 0;
    for (size_t i = at; i < at + window; ++i) {
      ea += double(a.data[i]) * a.data[i];
      eb += double(b.data[i]) * b.data[i];
    }
    const double rmsA = std::sqrt(ea / window) / 32768.0;
    if (rmsA < 1e-3) continue;
    worst = std::max(worst, std::fabs(10 * std::log10(std::max(eb, 1e-12) / ea)));
  }
  return worst;
}

struct Setting {
  int period;
  int cores;
};

std::vector<std::string> FluidCommand(const Setting& s, const std::string& out, const std::string& soundFont,
                                      const std::string& song) {
  return {"fluidsynth", "-ni", "-q", "-z", std::to_string(s.period), "-o", "synth.cpu-cores=" + std::to_string(s.cores),
          "-F", out, soundFont, song};
}

struct SongFigures {
  std::string name;
  double audioSeconds = 0;
  Setting best{}, bestSingle{};
  double theirWall = 0, theirCpu = 0, singleWall = 0, singleCpu = 0, ourWall = 0, ourCpu = 0;
  long theirPeak = 0, ourPeak = 0;
  bool identical = false;
  double mixDb = 0;
  double levelDb = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  long denseNotes = 16000;
  std::string soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  std::vector<std::string> songs;
  std::string folder = std::filesystem::temp_directory_path() / "quorla-render-bench";
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (std::strcmp(argv[i], "--rounds") == 0 && value) rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--soundfont") == 0 && value) soundFont = argv[++i];
    else if (std::strcmp(argv[i], "--song") == 0 && value) songs.push_back(argv[++i]);
    else if (std::strcmp(argv[i], "--dense-notes") == 0 && value) denseNotes = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--folder") == 0 && value) folder = argv[++i];
    else {
      std::fprintf(stderr,
                   "render_bench [--rounds N] [--soundfont SF2] [--song FILE.mid]... [--dense-notes N] [--folder DIR]\n");
      return 2;
    }
  }
  std::filesystem::create_directories(folder);
  if (songs.empty()) {
    const std::string openmsx = "/usr/share/games/openttd/baseset/openmsx/";
    for (const char* name : {"busy_schedule", "chemistry_lab", "city_blues_redfarn", "keep_on_rolling", "harp_harmony"})
      songs.push_back(openmsx + name + ".mid");
    const std::string dense = folder + "/dense.mid";
    const BenchSongFile written = WriteBenchSongFile(dense, denseNotes, 100);
    if (written.bytes == 0) return 1;
    std::printf("dense song: %ld notes, %ld bytes\n", written.notes, written.bytes);
    songs.push_back(dense);
  }
  const Setting sweep[] = {{64, 1}, {1024, 1}, {8192, 1}, {1024, 2}, {8192, 2}, {1024, 4}, {8192, 4}, {8192, 8}};
  const std::string theirs = folder + "/fluidsynth.wav";
  const std::string ours = folder + "/quorla.wav", oursAgain = folder + "/quorla-again.wav";
  const std::string single = folder + "/single.wav";
  std::vector<SongFigures> table;
  for (const std::string& song : songs) {
    SongFigures figures;
    figures.name = std::filesystem::path(song).stem();
    // FluidSynth's fastest setting, and its fastest on one core, from one run of each.
    double bestWall = 1e9, bestSingleWall = 1e9;
    for (const Setting& s : sweep) {
      const Run run = RunChild(FluidCommand(s, theirs, soundFont, song));
      if (!run.ok) {
        std::fprintf(stderr, "fluidsynth failed on %s (-z %d, %d cores)\n", song.c_str(), s.period, s.cores);
        return 1;
      }
      if (run.seconds < bestWall) bestWall = run.seconds, figures.best = s;
      if (s.cores == 1 && run.seconds < bestSingleWall) bestSingleWall = run.seconds, figures.bestSingle = s;
    }
    std::vector<double> theirWalls, theirCpus, singleWalls, singleCpus, ourWalls, ourCpus;
    for (int round = 0; round < rounds; ++round) {
      // Turn about, so a change of the machine's load falls on all three.
      const Run a = RunChild(FluidCommand(figures.best, theirs, soundFont, song));
      const Run s = RunChild(FluidCommand(figures.bestSingle, theirs, soundFont, song));
      const Run b = RunChild({QUORLA_CLI, "render", song, round == 1 ? oursAgain : ours, "--soundfont", soundFont});
      if (!a.ok || !s.ok || !b.ok) {
        std::fprintf(stderr, "a render of %s failed (fluidsynth %d %d, quorla-cli %d)\n", song.c_str(), a.ok, s.ok, b.ok);
        return 1;
      }
      theirWalls.push_back(a.seconds);
      theirCpus.push_back(a.cpuSeconds);
      singleWalls.push_back(s.seconds);
      singleCpus.push_back(s.cpuSeconds);
      ourWalls.push_back(b.seconds);
      ourCpus.push_back(b.cpuSeconds);
      figures.theirPeak = std::max({figures.theirPeak, a.peakKilobytes, s.peakKilobytes});
      figures.ourPeak = std::max(figures.ourPeak, b.peakKilobytes);
    }
    figures.theirWall = Median(theirWalls);
    figures.theirCpu = Median(theirCpus);
    figures.singleWall = Median(singleWalls);
    figures.singleCpu = Median(singleCpus);
    figures.ourWall = Median(ourWalls);
    figures.ourCpu = Median(ourCpus);
    const Samples mine = ReadWave(ours);
    figures.audioSeconds = mine.Seconds();
    figures.identical = rounds < 2 || Bytes(ours) == Bytes(oursAgain);
    // The same song on one synthesizer, rendered in a child process of its own: the children
    // forked later inherit this process's memory, which would count in their peaks.
    const pid_t child = fork();
    if (child == 0) {
      CSong reference;
      reference.Reset();
      OfflineRenderOptions options;
      options.soundFont = soundFont;
      options.instances = 1;
      _exit(ImportMidiFile(reference, song.c_str()) && RenderSongToFile(reference, single, options) == RenderResult::kDone
                ? 0
                : 1);
    }
    int status = -1;
    if (child > 0) waitpid(child, &status, 0);
    if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      const Samples alone = ReadWave(single);
      figures.mixDb = DifferenceDb(alone, mine);
      figures.levelDb = LevelDeviationDb(alone, mine);
    }
    std::printf("%-20s %6.1f s audio | fluidsynth -z %d cores %d: %.3f s, CPU %.3f s, one core (-z %d): %.3f s, CPU "
                "%.3f s, %ld KB | quorla: %.3f s, CPU %.3f s, %ld KB | %s, difference %+.1f dB, level within %.2f dB\n",
                figures.name.c_str(), figures.audioSeconds, figures.best.period, figures.best.cores, figures.theirWall,
                figures.theirCpu, figures.bestSingle.period, figures.singleWall, figures.singleCpu, figures.theirPeak,
                figures.ourWall, figures.ourCpu, figures.ourPeak, figures.identical ? "same bytes" : "BYTES DIFFER",
                figures.mixDb, figures.levelDb);
    table.push_back(figures);
  }
  std::vector<double> speed;
  int aheadEverywhere = 1, cpuWithin = 1, memoryWithin = 1, deterministic = 1;
  std::printf("\n%-20s %8s %10s %10s %8s %8s\n", "song", "speed", "CPU/1core", "memory", "diff dB", "level dB");
  for (const SongFigures& f : table) {
    const double ratio = f.ourWall > 0 ? f.theirWall / f.ourWall : 0;
    speed.push_back(ratio);
    aheadEverywhere &= ratio > 1.0;
    cpuWithin &= f.ourCpu <= f.singleCpu;
    memoryWithin &= f.ourPeak <= f.theirPeak * 3 / 2;
    deterministic &= f.identical;
    std::printf("%-20s %7.2fx %10.2f %9.2fx %8.1f %8.2f\n", f.name.c_str(), ratio, f.singleCpu > 0 ? f.ourCpu / f.singleCpu : 0,
                f.theirPeak > 0 ? double(f.ourPeak) / f.theirPeak : 0, f.mixDb, f.levelDb);
  }
  const double median = Median(speed);
  std::printf("median speed ratio (fluidsynth best time / quorla time): %.2f (target 1.5)\n", median);
  std::printf("ahead on every song: %s; CPU within FluidSynth's one core: %s; memory within 1.5x: %s; "
              "deterministic: %s\n",
              aheadEverywhere ? "yes" : "no", cpuWithin ? "yes" : "no", memoryWithin ? "yes" : "no",
              deterministic ? "yes" : "no");
  if (!std::getenv("RENDER_BENCH_KEEP")) for (const std::string& path : {theirs, ours, oursAgain, single}) std::filesystem::remove(path);
  return 0;
}
