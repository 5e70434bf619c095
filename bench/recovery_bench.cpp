// The recovery file's two halves on a small song and on the 1,000,000-note song (see
// bench_song_file.h): the snapshot the interface thread takes (the song's native-file bytes,
// which must stay under a 16 ms frame) and the write the worker thread does (header, hash,
// temporary, fsync, rename, folder fsync), into a folder on the same file system as the
// recovery folder would be.
//   recovery_bench [--benchmark_filter=...]   (QUORLA_BENCH_FILE names the generated file,
//                                              QUORLA_BENCH_FOLDER where the files are written)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_song_file.h"
#include "files/qrl_file.h"
#include "files/recovery_file.h"
#include "files/smf_import.h"
#include "model/song.h"

namespace {

std::string g_midiPath;
std::string g_folder;
std::unique_ptr<CSong> g_large;
std::unique_ptr<CSong> g_small;

std::unique_ptr<CSong> SmallSong() {
  // A few sequences of notes: a song someone is starting.
  auto song = std::make_unique<CSong>();
  song->Reset();
  for (int s = 0; s < 4; ++s) {
    SequenceHeader header{};
    header.track = s;
    header.startTick = 0;
    header.endTick = 384 * 16;
    CSequence* sequence = song->AddSequence(header);
    for (int n = 0; n < 64; ++n) {
      CObjectEventNote* note = song->AddNote(sequence);
      note->tick = n * 96;
      note->endTick = n * 96 + 90;
      note->note = static_cast<uint8_t>(48 + n % 24);
      note->velocity = 100;
    }
  }
  return song;
}

CSong& SongOf(const benchmark::State& state) { return state.range(0) ? *g_large : *g_small; }

void BM_SnapshotBytes(benchmark::State& state) {
  const CSong& song = SongOf(state);
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    if (!SaveSongBytes(song, bytes)) state.SkipWithError("snapshot failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["MB"] = double(bytes.size()) / 1e6;
}

void BM_WriteRecoveryFile(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  SaveSongBytes(SongOf(state), bytes);
  RecoveryHeader header;
  header.owner = CurrentProcessIdentity();
  header.filePath = "/home/someone/song.qrl";
  const std::string name = RecoveryFileName(header.owner, 1);
  for (auto _ : state) {
    if (!WriteRecoveryFile(g_folder, name, header, bytes.data(), bytes.size())) state.SkipWithError("write failed");
  }
  RemoveRecoveryFile(g_folder + "/" + name);
  state.counters["MB"] = double(bytes.size()) / 1e6;
}

void BM_ReadRecoveryFile(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  SaveSongBytes(SongOf(state), bytes);
  RecoveryHeader header;
  header.owner = CurrentProcessIdentity();
  const std::string name = RecoveryFileName(header.owner, 2);
  WriteRecoveryFile(g_folder, name, header, bytes.data(), bytes.size());
  for (auto _ : state) {
    RecoveryHeader read;
    std::vector<uint8_t> song;
    if (!ReadRecoveryFile(g_folder + "/" + name, read, song)) state.SkipWithError("read failed");
  }
  RemoveRecoveryFile(g_folder + "/" + name);
}

}  // namespace

// Argument 0: the small song; 1: the 1,000,000-note song.
BENCHMARK(BM_SnapshotBytes)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteRecoveryFile)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRecoveryFile)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  const char* chosen = std::getenv("QUORLA_BENCH_FILE");
  g_midiPath = chosen && *chosen ? chosen : "/tmp/quorla-bench-1M.mid";
  const char* folder = std::getenv("QUORLA_BENCH_FOLDER");
  if (folder && *folder) {
    g_folder = folder;
  } else {
    char made[] = "/var/tmp/quorla-recovery-bench.XXXXXX";
    if (!mkdtemp(made)) return 1;
    g_folder = made;
  }
  const BenchSongFile file = WriteBenchSongFile(g_midiPath);
  if (file.bytes == 0) {
    std::fprintf(stderr, "cannot write %s\n", g_midiPath.c_str());
    return 1;
  }
  g_large = std::make_unique<CSong>();
  g_large->Reset();
  if (!ImportMidiFile(*g_large, g_midiPath.c_str())) return 1;
  g_small = SmallSong();
  std::fprintf(stderr, "%s: %ld notes; files written in %s\n", g_midiPath.c_str(), file.notes, g_folder.c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
