// Throughput of the song files on a large song: a format 1 file of 16 tracks with 1,000,000
// notes, controllers every eighth note, pitch bends and 1000 tempo changes.
//   files_bench [--benchmark_filter=...]        (QUORLA_BENCH_FILE names the generated file)
// Counters: events/s (MIDI events of the file, or records of the song file), and for the
// import the heap bytes the song holds per note.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/resource.h>

#include "bench/bench_song_file.h"
#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "files/smf_import.h"
#include "model/song.h"

namespace {

// main writes one large MIDI file and fills these globals before any benchmark runs, and the
// benchmarks then only read them. Import and load build a fresh song on each pass, while export
// and save write one imported song again and again. The counts returned by the file's writer turn
// the measured times into rates. What the export and save steps write goes into a temporary folder
// that main removes at the end.
std::string g_midiPath;
std::string g_outputFolder;
BenchSongFile g_file;

// Bytes in allocated malloc blocks; glibc counts blocks it maps separately in another field, so
// they are missing here.
size_t HeapInUse() { return mallinfo2().uordblks; }

// Walks each list to its end, so the cost grows with the song; callers keep it outside the timed
// loop. A sequence adds its events but no record of its own.
long SongRecords(const CSong& song) {
  long n = 0;
  for (const CObjectEvent* e = song.lists.tempoHead; e; e = e->next) ++n;
  for (const CObjectEvent* e = song.lists.signatureHead; e; e = e->next) ++n;
  for (const CObjectEvent* head : song.lists.trackEventHead) {
    for (const CObjectEvent* e = head; e; e = e->next) ++n;
  }
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) {
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) ++n;
  }
  return n;
}

std::unique_ptr<CSong> ImportedSong() {
  auto song = std::make_unique<CSong>();
  song->Reset();
  if (!ImportMidiFile(*song, g_midiPath.c_str())) std::abort();
  return song;
}

void BM_ImportMidiFile(benchmark::State& state) {
  size_t held = 0;
  for (auto _ : state) {
    auto song = std::make_unique<CSong>();
    song->Reset();
    // Taken after Reset, so the heap of an empty song is not charged to the import.
    const size_t before = HeapInUse();
    if (!ImportMidiFile(*song, g_midiPath.c_str())) state.SkipWithError("import failed");
    state.PauseTiming();
    // Read while the song is still alive; freeing it then also falls in the pause and is not
    // timed.
    held = HeapInUse() - before;
    song.reset();
    state.ResumeTiming();
  }
  // The library multiplies the value by the iterations and divides by the time: 10 passes over
  // 2,000,000 events in 5 s give 4,000,000 per second. A note counts as two events, its on and its
  // off.
  state.counters["events/s"] = benchmark::Counter(double(g_file.events), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes/note"] = double(held) / double(g_file.notes);
  state.counters["heapMB"] = double(held) / 1e6;
}

void BM_ExportMidiFile(benchmark::State& state) {
  auto song = ImportedSong();
  const std::string out = g_outputFolder + "/export.mid";
  for (auto _ : state) {
    if (!ExportMidiFile(*song, out.c_str(), static_cast<int>(state.range(0)))) state.SkipWithError("export failed");
  }
  state.counters["events/s"] = benchmark::Counter(double(g_file.events), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Save(benchmark::State& state) {
  auto song = ImportedSong();
  const std::string out = g_outputFolder + "/song.qrl";
  for (auto _ : state) {
    if (!Save(*song, out.c_str())) state.SkipWithError("save failed");
  }
  state.counters["records/s"] =
      benchmark::Counter(double(SongRecords(*song)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Load(benchmark::State& state) {
  const std::string path = g_outputFolder + "/load.qrl";
  long records = 0;
  {
    // The inner scope frees this song before the loop, so only the loaded one is alive while
    // timing.
    auto song = ImportedSong();
    records = SongRecords(*song);
    if (!Save(*song, path.c_str())) std::abort();
  }
  for (auto _ : state) {
    auto song = std::make_unique<CSong>();
    song->Reset();
    if (!Load(*song, path.c_str())) state.SkipWithError("load failed");
    state.PauseTiming();
    song.reset();
    state.ResumeTiming();
  }
  state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsIterationInvariantRate);
}

// The same file through an independent reader, for comparison.
void BM_Midicsv(benchmark::State& state) {
  const std::string command = "midicsv '" + g_midiPath + "' > /dev/null";
  if (std::system("command -v midicsv > /dev/null") != 0) {
    state.SkipWithError("midicsv is not installed");
    return;
  }
  for (auto _ : state) {
    // The time includes starting a shell and the midicsv process.
    if (std::system(command.c_str()) != 0) state.SkipWithError("midicsv failed");
  }
  state.counters["events/s"] = benchmark::Counter(double(g_file.events), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_ImportMidiFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportMidiFile)->Arg(kExportFormat1)->Arg(kExportFormat0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
// midicsv works in a child process, so wall time is the figure that covers it.
BENCHMARK(BM_Midicsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  const char* chosen = std::getenv("QUORLA_BENCH_FILE");
  // An empty variable counts as unset. The chosen file is written anew on each run, replacing what
  // it held.
  g_midiPath = chosen && *chosen ? chosen : "/tmp/quorla-bench-1M.mid";
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char folder[] = "/tmp/quorla-bench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  g_outputFolder = folder;
  g_file = WriteBenchSongFile(g_midiPath);
  if (g_file.bytes == 0) {
    std::fprintf(stderr, "cannot write %s\n", g_midiPath.c_str());
    return 1;
  }
  std::fprintf(stderr, "%s: %ld notes, %ld events, %ld bytes\n", g_midiPath.c_str(), g_file.notes, g_file.events,
               g_file.bytes);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes. The peak covers the whole run, including writing the file.
  std::fprintf(stderr, "peak resident set: %ld MB\n", usage.ru_maxrss / 1024);
  std::system(("rm -rf '" + g_outputFolder + "'").c_str());
  return 0;
}
