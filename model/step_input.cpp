/*
 * Puts single notes into a sequence and picks the pitch for the next one. InsertNote checks its
 * arguments before opening a history step, then selects only the new note, which makes InsertPitch
 * return that note's pitch on the following call unless the selection changes.
 */
#include "model/step_input.h"

#include <climits>

#include "model/edit_history.h"
#include "model/song.h"

bool InsertNote(CSong& song, CSequence* sequence, int tick, int length, int pitch) {
  if (sequence == nullptr || tick < 0 || length < 1 || pitch < 0 || pitch > 127) return false;
  // Summed in 64 bits, since tick + length could overflow an int before the check.
  const int64_t end = static_cast<int64_t>(tick) + length;
  if (end > INT32_MAX) return false;
  EditStepScope step(song, "Insérer note");
  // The history is told of the sequence before its first change, the deselection below.
  step.History().TouchSequence(sequence);
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = 0;
  }
  CObjectEventNote* note = song.AddNote(sequence);
  if (note == nullptr) return false;
  note->tick = tick;
  note->endTick = static_cast<int32_t>(end);
  note->note = static_cast<uint8_t>(pitch);
  note->velocity = static_cast<uint8_t>(song.newNoteVelocity < 1     ? 1
                                        : song.newNoteVelocity > 127 ? 127
                                                                     : song.newNoteVelocity);
  note->selected = 1;
  if (tick < sequence->startTick) sequence->startTick = tick;
  if (end > sequence->endTick) sequence->endTick = static_cast<int32_t>(end);
  // Uses the end just extended, so the song grows with the sequence but is not shortened.
  if (sequence->endTick > song.GetSongEnd()) song.SetSongEnd(sequence->endTick);
  song.SetModified();
  return true;
}

int InsertPitch(const CSequence* sequence, int chosen) {
  int pitch = chosen >= 0 && chosen <= 127 ? chosen : 60;
  int latest = -1;
  for (const CObjectEvent* e = sequence ? sequence->firstEvent : nullptr; e != nullptr; e = e->next) {
    if (e->GetStatus() != kStatusNote) continue;
    const auto* note = static_cast<const CObjectEventNote*>(e);
    // With equal ticks the note further down the list wins, because the test is >=.
    if ((note->selected != 0u) && note->tick >= latest) {
      latest = note->tick;
      pitch = note->note;
    }
  }
  return pitch;
}
