// Cost of undo on a large song: deleting one 62,500-note sequence of a 1,000,000-note song
// (16 sequences) and taking the deletion back, each timed on its own; and one note drag in
// that sequence recorded as a step, on that song and on a 4,000,000-note one (250,000 notes a
// sequence), with the matrix editor's recording (the dragged notes' values) and with a copy of
// the sequence.
//   edit_history_bench [--benchmark_filter=...]
// Counters: the heap the history holds for the step, as a multiple of the sequence's own heap
// (history_per_sequence), and the history's own count of its bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <memory>

#include "model/song.h"
#include "views/editors/matrix_view.h"
#include "views/editors/note_drag.h"

namespace {

constexpr int kSequences = 16;
constexpr int kNotesPerSequence = 62500;

size_t HeapInUse() { return mallinfo2().uordblks; }

struct LargeSong {
  std::unique_ptr<CSong> song = std::make_unique<CSong>();
  size_t sequenceHeap = 0;  // heap of the sequence the benchmark deletes

  explicit LargeSong(int kNotesPerSequence = ::kNotesPerSequence) {
    song->Reset();
    for (int t = 0; t < kSequences; ++t) {
      const size_t before = HeapInUse();
      SequenceHeader header;
      header.track = t;
      header.endTick = kNotesPerSequence * 120;
      CSequence* sequence = song->AddSequence(header);
      for (int n = 0; n < kNotesPerSequence; ++n) {
        CObjectEventNote* note = song->AddNote(sequence);
        if (note == nullptr) std::abort();
        note->tick = n * 120;
        note->endTick = n * 120 + 100;
        note->note = 36 + n % 60;
      }
      if (t == kSequences / 2) sequenceHeap = HeapInUse() - before;
    }
  }

  void SelectMiddle() {
    song->DeselectAll();
    int i = 0;
    for (CSequence* s = song->lists.sequenceHead; s != nullptr; s = s->next, ++i) {
      if (i == kSequences / 2) s->selected = 1;
    }
  }
};

void BM_DeleteSequence(benchmark::State& state) {
  LargeSong large;
  CSong& song = *large.song;
  size_t held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    large.SelectMiddle();
    const size_t before = HeapInUse();
    state.ResumeTiming();
    if (!song.history.DeleteSelectedSequences(song)) state.SkipWithError("nothing deleted");
    state.PauseTiming();
    // What the song gave up is the sequence; what the heap still holds beyond the rest of
    // the song is the history's.
    held = HeapInUse() + large.sequenceHeap - before;
    state.counters["history_bytes"] = static_cast<double>(song.history.Bytes());
    song.history.Undo(song);
    state.ResumeTiming();
  }
  state.counters["history_per_sequence"] = static_cast<double>(held) / static_cast<double>(large.sequenceHeap);
}

void BM_UndoDeleteSequence(benchmark::State& state) {
  LargeSong large;
  CSong& song = *large.song;
  for (auto _ : state) {
    state.PauseTiming();
    large.SelectMiddle();
    song.history.DeleteSelectedSequences(song);
    state.ResumeTiming();
    if (!song.history.Undo(song)) state.SkipWithError("undo refused");
  }
}

void BM_RedoDeleteSequence(benchmark::State& state) {
  LargeSong large;
  CSong& song = *large.song;
  large.SelectMiddle();
  song.history.DeleteSelectedSequences(song);
  for (auto _ : state) {
    state.PauseTiming();
    song.history.Undo(song);
    state.ResumeTiming();
    if (!song.history.Redo(song)) state.SkipWithError("redo refused");
  }
}

// One note drag in the matrix editor of a sequence of the song (range(0) notes each, 16 of
// them); range(1) 1: the step keeps the dragged notes' values (as the matrix editor does),
// 0: a copy of the sequence.
void BM_NoteDragStep(benchmark::State& state) {
  LargeSong large(static_cast<int>(state.range(0)));
  const bool values = state.range(1) != 0;
  CSong& song = *large.song;
  CSequence* sequence = song.lists.sequenceHead;
  for (int i = 0; i < kSequences / 2; ++i) sequence = sequence->next;
  MatrixView view;
  NoteDrag drag;
  view.sequence = sequence;
  view.offsetY = 0;
  // The first note (ticks 0-100, pitch 36) at 100 pixels a quarter: a sixteenth is 25 pixels.
  const int x = 10 + 5;
  const int y = (119 - 36) * 10 + 5;
  for (auto _ : state) {
    song.history.BeginStep(song, "drag");
    CObjectEventNote* dragged = drag.SelectNoteAt(song, &view, x, y, SelectionMode::Replace, nullptr);
    if (values) {
      song.history.TouchSelectedNotes(sequence);
    } else {
      song.history.TouchSequence(sequence);
    }
    drag.MoveSelectedNotes(song, &view, x + 25, y, dragged);
    if (!song.history.EndStep(song)) state.SkipWithError("no step");
    state.PauseTiming();
    song.history.Undo(song);
    state.ResumeTiming();
  }
  state.counters["history_per_sequence"] =
      static_cast<double>(song.history.Bytes()) / static_cast<double>(large.sequenceHeap);
}

}  // namespace

BENCHMARK(BM_NoteDragStep)->Args({kNotesPerSequence, 0})->Args({kNotesPerSequence, 1})->Args({250000, 0})->Args({250000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSequence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDeleteSequence)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoDeleteSequence)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
