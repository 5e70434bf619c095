// The editing operations on a 62,500-note selection of the benchmark's 1,000,000-note song (16
// sequences of 62,500 notes, each with a controller every eighth note and a bend every 64th):
// each timed as the command runs it, one step of the history included; the undo that puts the
// song back for the next round is not timed.
//   edit_operations_bench [--benchmark_filter=...]   (QUORLA_BENCH_FILE names the generated file)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_song_file.h"
#include "files/clipboard_bytes.h"
#include "files/clipboard_smf.h"
#include "files/smf_import.h"
#include "model/clipboard_content.h"
#include "model/quantise.h"
#include "model/sequence_split.h"
#include "model/song.h"
#include "model/step_input.h"
#include "model/transform.h"

namespace {

// Set in main before any benchmark runs; BigSong reads it once, at its first call, so a later
// change has no effect.
std::string g_midiPath;

// One song serves all the benchmarks of this program. The first call imports it, and the callers
// make that call before their timed loops, so the import is in no figure. Whatever a benchmark
// changes in the song must be undone, or the next one measures a different song.
CSong& BigSong() {
  static std::unique_ptr<CSong> song = [] {
    auto made = std::make_unique<CSong>();
    made->Reset();
    // Without the song there is nothing to measure, so a failed import ends the program.
    if (!ImportMidiFile(*made, g_midiPath.c_str())) std::abort();
    return made;
  }();
  return *song;
}

// The first sequence, the only one selected, every note of it selected.
CSequence* Selection(CSong& song) {
  song.DeselectAll();
  CSequence* sequence = song.lists.sequenceHead;
  sequence->selected = 1;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    // The status is tested before the cast because the list also holds controllers and bends,
    // which are not CObjectEventNote.
    if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = 1;
  }
  return sequence;
}

long NoteCount(const CSequence* sequence) {
  long notes = 0;
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) notes += e->GetStatus() == kStatusNote;
  return notes;
}

// Runs `edit` timed, then undoes it untimed; the edit must make one step.
template <class Edit>
void TimedSteps(benchmark::State& state, Edit edit) {
  CSong& song = BigSong();
  // The selection is made once, ahead of the loop. Every later round works on the selection the
  // undo leaves and through this same pointer, so undo has to bring back both the selected notes
  // and the sequence at its address.
  CSequence* sequence = Selection(song);
  state.counters["notes"] = static_cast<double>(NoteCount(sequence));
  // Starting from an empty history, the step that Undo takes back below can only be the one the
  // edit has just recorded.
  song.history.Clear();
  for (auto _ : state) {
    if (!edit(song, sequence)) state.SkipWithError("the edit changed nothing");
    state.PauseTiming();
    if (!song.history.Undo(song)) state.SkipWithError("no step to undo");
    state.ResumeTiming();
  }
  // Drops what these rounds left in the history, since the song lives on into the next benchmark.
  song.history.Clear();
}

void BM_CopyNotes(benchmark::State& state) {
  CSong& song = BigSong();
  CSequence* sequence = Selection(song);
  // Both buffers live outside the loop so that their sizes can still be reported after the last
  // round.
  std::vector<uint8_t> own;
  std::vector<uint8_t> smf;
  for (auto _ : state) {
    ClipboardContent clip;
    // What Copier hands to the clipboard: the selection in both forms.
    if (!CopySelectedNotes(song, sequence, clip)) state.SkipWithError("nothing copied");
    EncodeClipboard(clip, own);
    if (!EncodeClipboardSmf(clip, smf)) state.SkipWithError("no file");
  }
  state.counters["own_bytes"] = static_cast<double>(own.size());
  state.counters["smf_bytes"] = static_cast<double>(smf.size());
}

void BM_ReadClipboardFile(benchmark::State& state) {
  // Copying and encoding are done ahead of the loop; only decoding from memory is timed, with no
  // disk access.
  CSong& song = BigSong();
  ClipboardContent clip;
  CopySelectedNotes(song, Selection(song), clip);
  std::vector<uint8_t> smf;
  EncodeClipboardSmf(clip, smf);
  for (auto _ : state) {
    ClipboardContent read;
    if (!DecodeClipboardSmf(smf.data(), smf.size(), read)) state.SkipWithError("refused");
  }
}

void BM_CutNotes(benchmark::State& state) {
  TimedSteps(state, [](CSong& song, CSequence* sequence) {
    ClipboardContent clip;
    return CutSelectedNotes(song, sequence, clip);
  });
}

void BM_PasteNotes(benchmark::State& state) {
  ClipboardContent clip;
  // The copy is taken before TimedSteps, so only the paste is timed. The lambda may hold the clip
  // by reference because TimedSteps has finished before this function returns.
  CopySelectedNotes(BigSong(), Selection(BigSong()), clip);
  TimedSteps(state, [&clip](CSong& song, CSequence* sequence) {
    // The target is the second sequence, at the song's end. The end is asked for in each round,
    // after the undo of the round before.
    return PasteEvents(song, sequence->next, clip, song.GetSongEnd());
  });
}

// The volume, modulation and bend lanes shown under the notes: their events come along.
const std::vector<LaneChoice> kShownLanes = {
    {LaneKind::Controller, 7}, {LaneKind::Controller, 1}, {LaneKind::PitchBend, 0}, {LaneKind::KeyPressure, 0}};

// For each sequence the generated file has 7,813 controller events (3,907 of controller 7 and
// 3,906 of controller 1) and 977 bends, but no key pressure, so that last lane is searched and
// adds nothing.
void BM_CopyNotesWithLanes(benchmark::State& state) {
  CSong& song = BigSong();
  CSequence* sequence = Selection(song);
  size_t events = 0;
  for (auto _ : state) {
    ClipboardContent clip;
    if (!CopySelectedNotes(song, sequence, clip, kShownLanes)) state.SkipWithError("nothing copied");
    events = clip.events.size();
  }
  state.counters["events"] = static_cast<double>(events);
}

void BM_CutNotesWithLanes(benchmark::State& state) {
  TimedSteps(state, [](CSong& song, CSequence* sequence) {
    ClipboardContent clip;
    return CutSelectedNotes(song, sequence, clip, kShownLanes);
  });
}

// Pasted over the next sequence's own span: its lanes' events there give way.
void BM_PasteNotesWithLanes(benchmark::State& state) {
  ClipboardContent clip;
  CopySelectedNotes(BigSong(), Selection(BigSong()), clip, kShownLanes);
  TimedSteps(state, [&clip](CSong& song, CSequence* sequence) {
    return PasteEvents(song, sequence->next, clip, sequence->next->startTick);
  });
}

void BM_PasteSequence(benchmark::State& state) {
  ClipboardContent clip;
  // Called only for its effect: CopySelectedSequences takes the sequence that this marks as
  // selected.
  Selection(BigSong());
  CopySelectedSequences(BigSong(), clip);
  TimedSteps(state, [&clip](CSong& song, CSequence*) { return PasteSequences(song, clip, song.GetSongEnd(), 3); });
}

void BM_QuantiseNotes(benchmark::State& state) {
  QuantiseOptions options;
  options.grid = {5, GridFeel::kTriplet};
  options.strength = 80;
  options.swing = 30;
  TimedSteps(state, [&options](CSong& song, CSequence* sequence) { return QuantiseSelectedNotes(song, sequence, options); });
}

void BM_QuantiseSequence(benchmark::State& state) {
  QuantiseOptions options;
  options.moves = QuantiseMoves::kWholeNotes;
  TimedSteps(state, [&options](CSong& song, CSequence*) { return QuantiseSelectedSequences(song, options); });
}

void BM_Transform(benchmark::State& state) {
  TransformOptions options;
  // The argument is the number of the kind. A kind without a case below runs with the default
  // parameters, and its edit must still report a change or TimedSteps marks the run as an error.
  options.kind = static_cast<TransformKind>(state.range(0));
  switch (options.kind) {
    case TransformKind::kTranspose: options.first = -12; break;
    case TransformKind::kVelocitySet: options.first = 64; break;
    case TransformKind::kVelocityAdd: options.first = 5; break;
    case TransformKind::kVelocityScale: options.first = 90; break;
    // Assigning the whole struct would reset the kind, so it is passed along again.
    case TransformKind::kVelocityRamp: options = {options.kind, 20, 120}; break;
    case TransformKind::kVelocityCompress: options = {options.kind, 64, 50}; break;
    case TransformKind::kLengthSet: options.first = 100; break;
    case TransformKind::kLengthScale: options.first = 75; break;
    case TransformKind::kHumanise: options = {options.kind, 10, 8, 42}; break;
    default: break;
  }
  state.SetLabel(std::to_string(state.range(0)));
  TimedSteps(state, [&options](CSong& song, CSequence* sequence) { return TransformSelectedNotes(song, sequence, options); });
}

void BM_SplitAtPointer(benchmark::State& state) {
  TimedSteps(state, [](CSong& song, CSequence* sequence) {
    // Halfway through the sequence: from 480 to 1,440 the split falls at 480 + 960 / 2 = 960.
    return SplitSelectedAtTick(song, sequence->startTick + (sequence->endTick - sequence->startTick) / 2);
  });
}

// The notes counter here gives the size of the sequence that receives the note, not the number
// inserted.
void BM_InsertNote(benchmark::State& state) {
  TimedSteps(state, [](CSong& song, CSequence* sequence) { return InsertNote(song, sequence, 960, 120, 60); });
}

}  // namespace

BENCHMARK(BM_CopyNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadClipboardFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteSequence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyNotesWithLanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutNotesWithLanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteNotesWithLanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantiseNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantiseSequence)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, hence the minus 1. A kind added before the count is measured
// without a change here.
BENCHMARK(BM_Transform)->DenseRange(0, kTransformKindCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitAtPointer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertNote)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const char* named = std::getenv("QUORLA_BENCH_FILE");
  g_midiPath = named ? named : "/tmp/quorla_edit_operations_bench.mid";
  // The file is written anew on each start, before the benchmark options are read, so even a
  // filtered run pays for it. A byte count of 0 means that writing failed.
  if (WriteBenchSongFile(g_midiPath, 1000000, 4365).bytes == 0) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
