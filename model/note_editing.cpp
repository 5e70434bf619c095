// What the matrix editor does to the notes of one sequence: selection, creation on the grid,
// moving, resizing, velocities and deleting, in ticks and pitches (the editor turns its pixels
// into those); steps are the song's note grid.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/drag_step.h"
#include "model/intrusive_list.h"
#include "model/note_grid.h"
#include "model/selected_note_spans.h"
#include "model/song.h"

namespace {

CObjectEventNote* AsNote(CObjectEvent* event) {
  return event->GetStatus() == kStatusNote ? static_cast<CObjectEventNote*>(event) : nullptr;
}

bool Contains(const CSequence* sequence, const CObjectEventNote* note) { return CSong::HoldsNote(sequence, note) != 0; }

int ClampVelocity(int velocity) { return velocity < 1 ? 1 : velocity > 127 ? 127 : velocity; }

int ClampPitch(int64_t pitch) { return pitch < 0 ? 0 : pitch > 127 ? 127 : static_cast<int>(pitch); }

}  // namespace

int CSong::NoteGridStep() const {
  if (noteGridSnap == 0 || freeDrag != 0) return 1;
  const int feel = noteGridFeel >= 0 && noteGridFeel <= 2 ? noteGridFeel : 0;
  const int64_t step = NoteGrid{GetNoteGrid(), static_cast<GridFeel>(feel)}.Ticks(params.ticksPerQuarter);
  return step > INT32_MAX ? INT32_MAX : static_cast<int>(step);
}

int CSong::HoldsNote(const CSequence* sequence, const CObjectEventNote* note) {
  if (sequence == nullptr || note == nullptr) return 0;
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e == note) return 1;
  }
  return 0;
}

void CSong::SelectNote(CSequence* sequence, CObjectEventNote* hit, SelectionMode mode) {
  if (sequence == nullptr) return;
  if (mode == SelectionMode::Replace) DeselectNotes(sequence);
  if (hit != nullptr) hit->selected = 1;
}

bool CSong::SelectNotesOfPitch(int pitch, CSequence* sequence) {
  if (sequence == nullptr) return false;
  DeselectNotes(sequence);
  if (pitch < 0 || pitch > 127) return false;
  chosenPitch = pitch;
  bool any = false;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    CObjectEventNote* note = AsNote(e);
    if (note != nullptr && note->note == pitch) {
      note->selected = 1;
      any = true;
    }
  }
  return any;
}

void CSong::DeselectNotes(CSequence* sequence) {
  if (sequence == nullptr) return;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (CObjectEventNote* note = AsNote(e)) note->selected = 0;
  }
}

int CSong::CreateNote(CSequence* sequence, int tick, int pitch) {
  if (sequence == nullptr) return 0;
  if (tick < 0 || pitch < 0 || tick < sequence->startTick || tick > sequence->endTick) return 0;
  const int q = params.ticksPerQuarter;
  const int grid = GetNoteGrid();
  const int64_t wholeNote = 4LL * q;
  // Down to the grid: the grid index counted in the whole note, times the step. A grid
  // finer than a tick leaves the tick as it is.
  int64_t start = tick;
  if (noteGridFeel != 0 || noteGridSnap == 0 || freeDrag != 0) {
    start = static_cast<int64_t>(tick / NoteGridStep()) * NoteGridStep();
  } else if ((wholeNote >> grid) >= 1) {
    start = (static_cast<int64_t>(tick) << grid) / wholeNote * (wholeNote >> grid);
  }
  const int64_t end = start + q / 4;
  if (end > INT32_MAX) return 0;
  CObjectEventNote* note = AddNote(sequence);
  if (note == nullptr) return 0;
  DeselectNotes(sequence);
  note->tick = static_cast<int32_t>(start);
  note->endTick = static_cast<int32_t>(end);
  note->selected = 1;
  note->note = pitch;
  note->velocity = newNoteVelocity;
  CoverWithSongEnd(end);
  SetModified();
  return 1;
}

bool CSong::SetNoteVelocity(CObjectEventNote* note, int velocity, CSequence* sequence) {
  if (!Contains(sequence, note)) return false;
  velocity = ClampVelocity(velocity);
  newNoteVelocity = velocity;
  if (note->velocity == velocity) return false;
  note->velocity = velocity;
  SetModified();
  return true;
}

bool CSong::SetVelocityOfSelected(CSequence* sequence, int velocity) {
  if (sequence == nullptr) return false;
  velocity = ClampVelocity(velocity);
  newNoteVelocity = velocity;
  bool changed = false;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    CObjectEventNote* note = AsNote(e);
    if (note == nullptr || note->selected == 0 || note->velocity == velocity) continue;
    note->velocity = velocity;
    changed = true;
  }
  if (changed) SetModified();
  return changed;
}

bool CSong::NudgeSelected(CSequence* sequence, int gridSteps, int semitones) {
  if (sequence == nullptr || (gridSteps == 0 && semitones == 0)) return false;
  // Keys step by the grid whatever the snap switch says: a tick would be no step to see.
  const int64_t ticks =
      static_cast<int64_t>(gridSteps) *
      NoteGrid{GetNoteGrid(), static_cast<GridFeel>(noteGridFeel >= 0 && noteGridFeel <= 2 ? noteGridFeel : 0)}.Ticks(
          params.ticksPerQuarter);
  // First check every note, so the selection keeps its shape at the edges.
  bool any = false;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    const CObjectEventNote* note = AsNote(e);
    if (note == nullptr || note->selected == 0) continue;
    const int64_t pitch = static_cast<int64_t>(note->note) + semitones;
    if (note->tick + ticks < 0 || note->endTick + ticks > INT32_MAX || pitch < 0 || pitch > 127) return false;
    any = true;
  }
  if (!any) return false;
  int64_t lastEnd = 0;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    CObjectEventNote* note = AsNote(e);
    if (note == nullptr || note->selected == 0) continue;
    note->tick = static_cast<int32_t>(note->tick + ticks);
    note->endTick = static_cast<int32_t>(note->endTick + ticks);
    note->note += semitones;
    lastEnd = std::max<int64_t>(lastEnd, note->endTick);
  }
  CoverWithSongEnd(lastEnd);
  SetModified();
  return true;
}

bool CSong::ResizeSelectedNotesTo(CSequence* sequence, int tick, CObjectEventNote* dragged) {
  if (tick < 0 || !Contains(sequence, dragged)) return false;
  const int step = NoteGridStep();
  const int half = step > 1 ? step / 2 : 1;
  const int64_t end = dragged->endTick;
  bool changed = false;
  if (step == 1 && tick != end) {
    // Free of the grid the dragged end follows the pointer, the others by as much.
    const int64_t delta = static_cast<int64_t>(tick) - end;
    for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
      CObjectEventNote* note = AsNote(e);
      if (note == nullptr || note->selected == 0) continue;
      const int64_t wanted = std::clamp<int64_t>(note->endTick + delta, note->tick + 1, INT32_MAX);
      if (wanted == note->endTick) continue;
      note->endTick = static_cast<int32_t>(wanted);
      CoverWithSongEnd(wanted);
      changed = true;
    }
    if (changed) SetModified();
    return changed;
  }
  if (tick >= end + half) {
    for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
      CObjectEventNote* note = AsNote(e);
      if (note == nullptr || note->selected == 0 || static_cast<int64_t>(note->endTick) + step > INT32_MAX) continue;
      note->endTick += step;
      CoverWithSongEnd(note->endTick);
      changed = true;
    }
  } else if (tick <= end - half) {
    for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
      CObjectEventNote* note = AsNote(e);
      // A note keeps more than one grid step: it never shrinks to nothing.
      if (note == nullptr || note->selected == 0 || static_cast<int64_t>(note->tick) + step >= note->endTick) continue;
      note->endTick -= step;
      changed = true;
    }
  }
  if (changed) SetModified();
  return changed;
}

bool CSong::MoveSelectedNotesBy(CSequence* sequence, TickLength by, int pitchDelta) {
  const int64_t step = by.value();
  if (sequence == nullptr || (step == 0 && pitchDelta == 0)) return false;
  const int grid = NoteGridStep();
  bool changed = false;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    CObjectEventNote* note = AsNote(e);
    if (note == nullptr || note->selected == 0) continue;
    // A note held back at tick 0 (or the last tick) keeps its pitch too.
    const int64_t shift = ShiftWithinTicks(step, grid, note->tick, note->endTick);
    const int64_t start = static_cast<int64_t>(note->tick) + shift;
    const int64_t end = static_cast<int64_t>(note->endTick) + shift;
    const int moved = shift == step ? ClampPitch(note->note + pitchDelta) : note->note;
    if (shift == 0 && moved == note->note) continue;  // already at the edge of the range
    note->tick = static_cast<int32_t>(start);
    note->endTick = static_cast<int32_t>(end);
    note->note = moved;
    CoverWithSongEnd(end);
    changed = true;
  }
  if (changed) SetModified();
  return changed;
}

namespace {
// Unlinks and destroys `note` after its key pressures; answers the event that followed
// the note, which a walk over the list continues with (a deleted key pressure may have
// been that follower).
CObjectEvent* RemoveNoteAndPressures(CSong& song, CObjectEventNote* note, CSequence* sequence) {
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr;) {
    CObjectEvent* following = e->next;
    if (e->GetStatus() == kStatusKeyPressure) {
      const auto* pressure = static_cast<const CObjectEventKeyAfterTouch*>(e);
      if (pressure->note == note->note && pressure->tick >= note->tick && pressure->tick <= note->endTick) {
        song.DeleteEvent(e, sequence);
      }
    }
    e = following;
  }
  CObjectEvent* following = note->next;
  ListUnlink(sequence->firstEvent, sequence->lastEvent, note);
  delete note;
  return following;
}
}  // namespace

bool CSong::DeleteNote(CObjectEventNote* note, CSequence* sequence) {
  if (!Contains(sequence, note)) return false;
  RemoveNoteAndPressures(*this, note, sequence);
  SetModified();
  return true;
}

bool CSong::DeleteSelectedNotes(CSequence* sequence) {
  if (sequence == nullptr) return false;
  // A key pressure inside a selected note of its pitch goes with it. One pass to find the notes'
  // spans and one to delete keeps a large selection linear in the sequence.
  const SelectedNoteSpans selected(*sequence);
  if (selected.Empty()) return false;
  const auto covered = [&selected](const CObjectEventKeyAfterTouch* pressure) {
    return selected.Covers(pressure->note, pressure->tick);
  };
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr;) {
    CObjectEvent* following = e->next;
    const int status = e->GetStatus();
    if (status == kStatusNote && static_cast<CObjectEventNote*>(e)->selected != 0) {
      ListUnlink(sequence->firstEvent, sequence->lastEvent, e);
      delete e;
    } else if (status == kStatusKeyPressure && covered(static_cast<const CObjectEventKeyAfterTouch*>(e))) {
      DeleteEvent(e, sequence);
    }
    e = following;
  }
  SetModified();
  return true;
}
