/*
 * Collects the selected notes as tick spans in one list per pitch, then sorts and merges each list
 * so that its spans are disjoint. Covers relies on that order for its binary search.
 */
#include "model/selected_note_spans.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "model/events.h"
#include "model/sequence.h"

SelectedNoteSpans::SelectedNoteSpans(const CSequence& sequence) {
  for (const CObjectEvent* e = sequence.firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() != kStatusNote) continue;
    const auto* note = static_cast<const CObjectEventNote*>(e);
    if (note->selected == 0) continue;
    spans[note->note & 127].emplace_back(note->tick, note->endTick);
    empty = false;
  }
  for (auto& list : spans) {
    std::sort(list.begin(), list.end());
    size_t kept = 0;
    for (const auto& span : list) {
      // Sorted by start, a span can only meet the last one kept: 0–100 and 100–200 become 0–200.
      if (kept > 0 && span.first <= list[kept - 1].second) {
        list[kept - 1].second = std::max(list[kept - 1].second, span.second);
      } else {
        list[kept++] = span;
      }
    }
    list.resize(kept);
  }
}

bool SelectedNoteSpans::Covers(int pitch, int32_t tick) const {
  if (pitch < 0 || pitch > 127) return false;
  const auto& list = spans[pitch];
  // Pairing the tick with the largest end places a span that starts exactly on it before `after`,
  // so the previous span is the only candidate.
  const auto after = std::upper_bound(list.begin(), list.end(), std::make_pair(tick, INT32_MAX));
  return after != list.begin() && tick <= std::prev(after)->second;
}
