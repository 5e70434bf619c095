/*
 * Works out one tick delta, tests it against the selected notes, and only then writes their new
 * ends.
 */
#include "model/note_length_step.h"

#include <algorithm>
#include <cstdint>

#include "model/events.h"
#include "model/note_selection.h"
#include "model/song.h"

int StepSelectedNoteLengths(CSong& song, CSequence* sequence, int steps, int64_t stepTicks) {
  if (steps == 0 || stepTicks <= 0) return 0;
  const NoteSelection selection = SelectedNotesOf(sequence);
  if (selection.Empty()) return 0;
  const int64_t delta = int64_t{steps} * stepTicks;
  // At start 0 and end 240 a delta of -240 gives end 0, which refuses the whole call before
  // anything is written.
  for (const CObjectEventNote* note : selection.groups.front().notes) {
    const int64_t end = note->endTick + delta;
    if (end <= note->tick || end > INT32_MAX) return 0;
  }
  // Starting from the present song end means that shortening notes never pulls it in.
  int64_t lastEnd = song.GetSongEnd();
  for (CObjectEventNote* note : selection.groups.front().notes) {
    note->endTick = static_cast<int32_t>(note->endTick + delta);
    lastEnd = std::max<int64_t>(lastEnd, note->endTick);
  }
  song.SetSongEnd(static_cast<int>(lastEnd));
  song.SetModified();
  return 1;
}
