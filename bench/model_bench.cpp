// The song's look-ups and sequence edits on a large song: the benchmark file of 1,000,000 notes
// (16 sequences of 62,500) with 4,365 tempo changes, imported once.
//   model_bench [--benchmark_filter=...]        (QUORLA_BENCH_FILE names the generated file)
// BM_TickToMsWalk is the walk of the tempo list from its head that the look-ups used to do,
// kept here so the two can be compared on one machine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_song_file.h"
#include "files/smf_import.h"
#include "model/song.h"
#include "views/arrangement/sequence_drag.h"

namespace {

constexpr int kTempoChanges = 4365;

std::string g_midiPath;
BenchSongFile g_file;
size_t g_heapPerSong = 0;

size_t HeapInUse() { return mallinfo2().uordblks; }

CSong& BigSong() {
  static std::unique_ptr<CSong> song = [] {
    auto made = std::make_unique<CSong>();
    made->Reset();
    const size_t before = HeapInUse();
    if (!ImportMidiFile(*made, g_midiPath.c_str())) std::abort();
    g_heapPerSong = HeapInUse() - before;
    return made;
  }();
  return *song;
}

std::vector<int> EventTicks(const CSong& song) {
  std::vector<int> ticks;
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) {
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) ticks.push_back(e->tick);
  }
  return ticks;
}

// What a play list build asks of the song: the time of every event.
void BM_TickToMsEveryEvent(benchmark::State& state) {
  CSong& song = BigSong();
  const std::vector<int> ticks = EventTicks(song);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int tick : ticks) sum += song.TickToMs(TickPosition(tick)).count();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["events"] = static_cast<double>(ticks.size());
  state.counters["ns/event"] = benchmark::Counter(static_cast<double>(ticks.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
  state.counters["heap_bytes/note"] = static_cast<double>(g_heapPerSong) / static_cast<double>(g_file.notes);
}

int WalkTickToMs(const CSong& song, int tick) {
  const int q = song.GetTicksPerQuarter();
  double sum = 0.0;
  int bpm = 120;
  int64_t previous = 0;
  for (const CObjectEvent* p = song.lists.tempoHead; p != nullptr; p = p->next) {
    if (tick <= p->tick) break;
    sum += static_cast<double>(p->tick - previous) * 60000.0 / (static_cast<double>(bpm) * q);
    previous = p->tick;
    const int raw = static_cast<const CObjectMetaEventTempo*>(p)->bpm;
    bpm = raw < 30 ? 30 : (raw > 250 ? 250 : raw);
  }
  return static_cast<int>(sum + static_cast<double>(tick - previous) * 60000.0 / (static_cast<double>(bpm) * q));
}

// The walk on every 50th event (the whole song would take minutes): multiply ns/event by the
// event count for the song.
void BM_TickToMsWalk(benchmark::State& state) {
  CSong& song = BigSong();
  std::vector<int> ticks;
  const std::vector<int> all = EventTicks(song);
  for (size_t i = 0; i < all.size(); i += 50) ticks.push_back(all[i]);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int tick : ticks) sum += WalkTickToMs(song, tick);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns/event"] = benchmark::Counter(static_cast<double>(ticks.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

// One run of the track column's timer: the instrument name of 16 tracks at the position.
void BM_InstrumentNamesOfAllTracks(benchmark::State& state) {
  CSong& song = BigSong();
  char name[32];
  int tick = 0;
  for (auto _ : state) {
    for (int t = 0; t < 16; ++t) song.GetInstrumentName(t, tick, name);
    tick += 997;
    benchmark::DoNotOptimize(name);
  }
}

// What the position texts and bar lines ask: the signature and tempo at a tick.
void BM_PositionLookUps(benchmark::State& state) {
  CSong& song = BigSong();
  char text[16];
  int tick = 0;
  const int end = song.GetSongEnd();
  for (auto _ : state) {
    song.FormatPosition(tick, text);
    benchmark::DoNotOptimize(song.GetTempoAt(tick));
    tick = (tick + 7919) % (end + 1);
  }
}

CSequence* SelectOnly(CSong& song, CSequence* sequence) {
  song.DeselectAll();
  sequence->selected = 1;
  song.SetCurrentSequence(sequence);
  return sequence;
}

// A pointer drag moving one 62,500-note sequence one quarter to the right and back.
void BM_MoveSequenceOneStep(benchmark::State& state) {
  CSong& song = BigSong();
  CSequence* sequence = SelectOnly(song, song.lists.sequenceHead);
  const int quarter = song.GetZoom();
  int x = 100;
  SequenceDrag drag;
  drag.anchorX = x;
  const int y = sequence->track * song.GetTrackHeight() + 1 + song.GetScrollY();
  int direction = 1;
  long events = 0;
  for (const CObjectEvent* e = sequence->firstEvent; e; e = e->next) ++events;
  for (auto _ : state) {
    x += direction * quarter;
    if (drag.MoveSelected(song, x, y) != 1) state.SkipWithError("the sequence did not move");
    direction = -direction;
  }
  state.counters["events"] = static_cast<double>(events);
  sequence->selected = 0;
}

// Deleting a 62,500-note sequence (a copy made outside the timing each time).
void BM_DeleteSequence(benchmark::State& state) {
  CSong& song = BigSong();
  for (auto _ : state) {
    state.PauseTiming();
    CSequence* copy = song.DuplicateSequence(song.lists.sequenceHead);
    if (copy == nullptr) state.SkipWithError("no copy");
    SelectOnly(song, copy);
    state.ResumeTiming();
    if (song.DeleteSelected() != 1) state.SkipWithError("nothing deleted");
  }
}

}  // namespace

BENCHMARK(BM_TickToMsEveryEvent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickToMsWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InstrumentNamesOfAllTracks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PositionLookUps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveSequenceOneStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSequence)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
  const char* named = std::getenv("QUORLA_BENCH_FILE");
  g_midiPath = named ? named : "/tmp/quorla_model_bench.mid";
  g_file = WriteBenchSongFile(g_midiPath, 1000000, kTempoChanges);
  if (g_file.bytes == 0) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
