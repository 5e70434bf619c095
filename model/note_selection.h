#pragma once
#include <cstddef>
#include <vector>

class CObjectEventNote;
class CSequence;
class CSong;

// The notes an editing operation works on, grouped by sequence: the selected notes of the
// edited sequence (the matrix editor), or every note of the selected sequences (the
// arrangement). Each group is in time order (then pitch), whatever the list order.
struct NoteGroup {
  CSequence* sequence = nullptr;
  std::vector<CObjectEventNote*> notes;
};

struct NoteSelection {
  std::vector<NoteGroup> groups;

  bool Empty() const;
  size_t NoteCount() const;
  // Keeps a copy of every sequence of the groups in the open step of the song's history.
  void TouchAll(CSong& song) const;
  // After notes moved: each sequence grows to hold its notes, the song end to hold them all.
  void CoverNotes(CSong& song) const;
};

NoteSelection SelectedNotesOf(CSequence* sequence);
NoteSelection NotesOfSelectedSequences(CSong& song);
