#pragma once
#include <cstdint>
#include <utility>
#include <vector>

class CSequence;

// The ticks the selected notes of a sequence cover, per pitch, overlapping notes merged, so one
// search tells whether a tick of a pitch lies inside a selected note (a key pressure that goes
// with its note when the note is copied or deleted).
class SelectedNoteSpans {
public:
  explicit SelectedNoteSpans(const CSequence& sequence);
  // No note of the sequence is selected.
  bool Empty() const { return empty; }
  // `tick` lies within a selected note of `pitch` (its end tick included); false for a pitch
  // outside 0–127.
  bool Covers(int pitch, int32_t tick) const;

private:
  std::vector<std::pair<int32_t, int32_t>> spans[128];
  bool empty = true;
};
