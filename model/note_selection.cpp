/*
 * Gathers pointers to notes from the event lists into time-ordered groups, one per sequence, and
 * leaves out sequences that yield no note. The pointers lead to the live events, so a selection is
 * valid only as long as its notes are not deleted. An edit calls TouchAll before it changes the
 * notes and CoverNotes afterwards.
 */
#include "model/note_selection.h"

#include <algorithm>

#include "model/song.h"

namespace {

// Notes equal in tick and pitch keep their list order, since the sort is stable.
void SortByTime(std::vector<CObjectEventNote*>& notes) {
  const auto earlier = [](const CObjectEventNote* a, const CObjectEventNote* b) {
    return a->tick != b->tick ? a->tick < b->tick : a->note < b->note;
  };
  // Recorded and drawn notes are mostly in order already.
  if (!std::is_sorted(notes.begin(), notes.end(), earlier)) std::stable_sort(notes.begin(), notes.end(), earlier);
}

NoteGroup GroupOf(CSequence* sequence, bool selectedOnly) {
  NoteGroup group;
  group.sequence = sequence;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() != kStatusNote) continue;
    auto* note = static_cast<CObjectEventNote*>(e);
    if (!selectedOnly || (note->selected != 0u)) group.notes.push_back(note);
  }
  SortByTime(group.notes);
  return group;
}

}  // namespace

bool NoteSelection::Empty() const { return NoteCount() == 0; }

size_t NoteSelection::NoteCount() const {
  size_t count = 0;
  for (const NoteGroup& g : groups) count += g.notes.size();
  return count;
}

void NoteSelection::TouchAll(CSong& song) const {
  for (const NoteGroup& g : groups) song.history.TouchSequence(g.sequence);
}

// Bounds only widen here: a sequence starting at 480 whose note now starts at 470 gets start 470,
// but one whose notes moved inward keeps its size.
void NoteSelection::CoverNotes(CSong& song) const {
  int64_t songEnd = song.GetSongEnd();
  for (const NoteGroup& g : groups) {
    for (const CObjectEventNote* n : g.notes) {
      if (n->tick < g.sequence->startTick) g.sequence->startTick = n->tick;
      if (n->endTick > g.sequence->endTick) g.sequence->endTick = n->endTick;
    }
    // Takes the sequence's end, not the last note's, so the song also holds any empty room after
    // the notes.
    songEnd = std::max<int64_t>(songEnd, g.sequence->endTick);
  }
  song.SetSongEnd(static_cast<int>(songEnd));
}

NoteSelection SelectedNotesOf(CSequence* sequence) {
  NoteSelection selection;
  if (sequence == nullptr) return selection;
  NoteGroup group = GroupOf(sequence, true);
  // At most one group results, so callers may use the front one once Empty() is false.
  if (!group.notes.empty()) selection.groups.push_back(std::move(group));
  return selection;
}

NoteSelection NotesOfSelectedSequences(CSong& song) {
  NoteSelection selection;
  for (CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s->selected == 0) continue;
    NoteGroup group = GroupOf(s, false);
    if (!group.notes.empty()) selection.groups.push_back(std::move(group));
  }
  return selection;
}
