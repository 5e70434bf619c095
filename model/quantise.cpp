// Moving notes toward the grid.
#include "model/quantise.h"

#include <algorithm>
#include <climits>

#include "model/edit_history.h"
#include "model/note_selection.h"
#include "model/song.h"

namespace {

int Percent(int value) { return std::clamp(value, 0, 100); }

// Rounds to the nearest whole number with halves away from zero, so moves to either side are
// symmetric: 3 / 2 gives 2 and -3 / 2 gives -2. `by` must be positive.
int64_t RoundedDivide(int64_t value, int64_t by) {
  return value >= 0 ? (2 * value + by) / (2 * by) : -((-2 * value + by) / (2 * by));
}

bool Quantise(CSong& song, const NoteSelection& selection, const QuantiseOptions& options) {
  if (selection.Empty()) return false;
  const int q = song.GetTicksPerQuarter();
  EditStepScope step(song, "Quantiser");
  // Has to run inside the open step and before the first note changes, so that the copies hold the
  // old state.
  selection.TouchAll(song);
  bool moved = false;
  for (const NoteGroup& group : selection.groups) {
    for (CObjectEventNote* note : group.notes) {
      const int64_t start = note->tick;
      const int64_t end = note->endTick;
      int64_t newStart = start;
      int64_t newEnd = end;
      switch (options.moves) {
        case QuantiseMoves::kStarts:
          newStart = QuantisedTick(start, q, options);
          // A start that reaches or passes its end takes the end along at the old length: 100–110
          // with its start drawn to 120 becomes 120–130.
          if (newStart >= end) newEnd = newStart + (end - start);
          break;
        case QuantiseMoves::kEnds:
          newEnd = QuantisedTick(end, q, options);
          if (newEnd <= start) newEnd = end;  // an end on the start would leave no note
          break;
        case QuantiseMoves::kWholeNotes:
          newStart = QuantisedTick(start, q, options);
          newEnd = newStart + (end - start);
          break;
      }
      // Skips this note alone; the others still move.
      if (newEnd > INT32_MAX) continue;
      if (newStart == start && newEnd == end) continue;
      note->tick = static_cast<int32_t>(newStart);
      note->endTick = static_cast<int32_t>(newEnd);
      moved = true;
    }
  }
  if (moved) {
    selection.CoverNotes(song);
    song.SetModified();
  }
  return moved;
}

}  // namespace

int64_t QuantisedTick(int64_t tick, int ticksPerQuarter, const QuantiseOptions& options) {
  const int64_t step = options.grid.Ticks(ticksPerQuarter);
  // With a step of 240 and swing 50 this is 40 ticks, so the odd points fall on 280 and 760 while
  // the even ones stay on 0 and 480.
  const int64_t late = step * Percent(options.swing) / 300;  // an odd point's lateness
  // The nearest point of the two around the tick, each where the swing puts it.
  const int64_t index = tick >= 0 ? tick / step : -((-tick + step - 1) / step);
  int64_t best = 0;
  int64_t bestDistance = INT64_MAX;
  // A late odd point can lie after the tick although its index was rounded down, so the point
  // before it has to be tried as well.
  for (int64_t i = index - 1; i <= index + 1; ++i) {
    if (i < 0) continue;
    const int64_t point = i * step + ((i & 1) != 0 ? late : 0);
    const int64_t distance = point > tick ? point - tick : tick - point;
    // The strict comparison gives a tie to the earlier point.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = point;
    }
  }
  if (bestDistance == INT64_MAX) return tick;
  // Outside the window the note is left alone: the window is a share of half a step.
  if (Percent(options.window) < 100 && bestDistance * 200 > step * Percent(options.window)) return tick;
  // From tick 100 toward point 120, strength 50 gives 110 and strength 33 gives 107 (6.6 rounded).
  const int64_t moved = tick + RoundedDivide((best - tick) * Percent(options.strength), 100);
  return moved < 0 ? 0 : moved;
}

bool QuantiseSelectedNotes(CSong& song, CSequence* sequence, const QuantiseOptions& options) {
  return Quantise(song, SelectedNotesOf(sequence), options);
}

bool QuantiseSelectedSequences(CSong& song, const QuantiseOptions& options) {
  return Quantise(song, NotesOfSelectedSequences(song), options);
}
