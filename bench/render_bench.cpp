// The offline render against FluidSynth's own file renderer, side by side in one run: the same
// song and soundfont through `fluidsynth -ni -F out.wav SF2 FILE` and `quorla-cli render FILE
// out.wav --soundfont SF2`, each run in turn as a child process, several rounds, reporting the
// median wall time of each, their ratio, and the peak memory of each.
//
//   render_bench [--rounds N] [--soundfont SF2] [--song FILE.mid] [--stress] [--folder DIR]
//
// Without --song it renders a General MIDI song of the openttd-openmsx package; --stress renders
// the 1,000,000-note song of the other benchmarks instead (several hours of music: minutes).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_song_file.h"

namespace {

struct Run {
  double seconds = 0;
  long peakKilobytes = 0;
  int ok = 0;
};

// Runs the command with its output silenced; wall time and the child's peak resident size.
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
  run.peakKilobytes = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

long Frames(const std::string& wave) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(wave, error);
  return error || bytes < 44 ? 0 : static_cast<long>((bytes - 44) / 4);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  std::string song = "/usr/share/games/openttd/baseset/openmsx/busy_schedule.mid";
  std::string folder = std::filesystem::temp_directory_path() / "quorla-render-bench";
  bool stress = false;
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (std::strcmp(argv[i], "--rounds") == 0 && value) rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--soundfont") == 0 && value) soundFont = argv[++i];
    else if (std::strcmp(argv[i], "--song") == 0 && value) song = argv[++i];
    else if (std::strcmp(argv[i], "--folder") == 0 && value) folder = argv[++i];
    else if (std::strcmp(argv[i], "--stress") == 0) stress = true;
    else {
      std::fprintf(stderr, "render_bench [--rounds N] [--soundfont SF2] [--song FILE.mid] [--stress] [--folder DIR]\n");
      return 2;
    }
  }
  std::filesystem::create_directories(folder);
  if (stress) {
    song = folder + "/stress.mid";
    const BenchSongFile written = WriteBenchSongFile(song);
    if (written.bytes == 0) return 1;
    std::printf("stress song: %ld notes, %ld bytes\n", written.notes, written.bytes);
  }
  const std::string theirs = folder + "/fluidsynth.wav";
  const std::string ours = folder + "/quorla.wav";
  std::vector<double> theirTimes, ourTimes;
  long theirPeak = 0, ourPeak = 0;
  for (int round = 0; round < rounds; ++round) {
    // Turn about, so a change of the machine's load falls on both.
    const Run a = RunChild({"fluidsynth", "-ni", "-F", theirs, soundFont, song});
    const Run b = RunChild({QUORLA_CLI, "render", song, ours, "--soundfont", soundFont});
    if (!a.ok || !b.ok) {
      std::fprintf(stderr, "a render failed (fluidsynth %d, quorla-cli %d)\n", a.ok, b.ok);
      return 1;
    }
    theirTimes.push_back(a.seconds);
    ourTimes.push_back(b.seconds);
    theirPeak = std::max(theirPeak, a.peakKilobytes);
    ourPeak = std::max(ourPeak, b.peakKilobytes);
    std::printf("round %d: fluidsynth %.3f s, quorla-cli %.3f s\n", round + 1, a.seconds, b.seconds);
  }
  const double theirMedian = Median(theirTimes), ourMedian = Median(ourTimes);
  const double audioSeconds = Frames(ours) / 44100.0;
  std::printf("song %s (%.1f s of audio), soundfont %s\n", song.c_str(), audioSeconds, soundFont.c_str());
  std::printf("fluidsynth -F : median %.3f s (%.1fx real time), peak %ld KB\n", theirMedian,
              theirMedian > 0 ? Frames(theirs) / 44100.0 / theirMedian : 0.0, theirPeak);
  std::printf("quorla render : median %.3f s (%.1fx real time), peak %ld KB\n", ourMedian,
              ourMedian > 0 ? audioSeconds / ourMedian : 0.0, ourPeak);
  std::printf("speed ratio (fluidsynth time / quorla time): %.2f\n", ourMedian > 0 ? theirMedian / ourMedian : 0.0);
  std::filesystem::remove(theirs);
  std::filesystem::remove(ours);
  if (stress) std::filesystem::remove(song);
  return 0;
}
