// Track-level control and program changes, and the song-wide controller index.
#include <algorithm>
#include <new>

#include "model/intrusive_list.h"
#include "model/song.h"

namespace {
int ClampData(int value) { return value < 0 ? 0 : (value > 127 ? 127 : value); }
}  // namespace

// Rewrites the first program change found at exactly this tick, and inserts a new event only when
// there is none, so repeated calls at one tick do not pile up events.
bool CSong::SetTrackProgram(int track, int tick, int program) {
  if (!HasTrack(track) || tick < 0) return false;
  SetModified();
  program = ClampData(program);
  for (CObjectEvent* e = lists.trackEventHead[track]; e != nullptr; e = e->next) {
    if (e->GetStatus() == kStatusProgramChange && e->tick == tick) {
      auto* change = static_cast<CObjectEventProgramChange*>(e);
      change->program = program;
      // The index entry holds its own copy of the program, and the program tables are built from
      // that copy, so it has to follow the event.
      if (change->indexEntry != nullptr) change->indexEntry->data1 = static_cast<uint8_t>(program);
      InvalidateProgramTables();
      return true;
    }
  }
  auto* created = new (std::nothrow) CObjectEventProgramChange();
  if (created == nullptr) return false;
  created->tick = tick;
  created->program = program;
  // The entry copies the tick and program, so both are set before this call.
  IndexControllerEvent(created, track);
  ListInsertByTick(lists.trackEventHead[track], lists.trackEventTail[track], created);
  return true;
}

bool CSong::SetTrackController(int controller, int track, int tick, int value) {
  if (!HasTrack(track) || tick < 0 || controller < 0 || controller > 127) return false;
  SetModified();
  value = ClampData(value);
  for (CObjectEvent* e = lists.trackEventHead[track]; e != nullptr; e = e->next) {
    if (e->GetStatus() != kStatusControlChange || e->tick != tick) continue;
    auto* change = static_cast<CObjectEventControlChange*>(e);
    // Only the low byte of the stored controller number takes part in the comparison.
    if ((change->controller & 0xFF) == controller) {
      change->value = value;
      return true;
    }
  }
  auto* created = new (std::nothrow) CObjectEventControlChange();
  if (created == nullptr) return false;
  created->tick = tick;
  created->controller = controller;
  created->value = value;
  ListInsertByTick(lists.trackEventHead[track], lists.trackEventTail[track], created);
  return true;
}

// Copies the event's tick and data bytes into a new entry at the tail, so the index runs in order
// of indexing and not of ticks. Other kinds of event are refused. Indexing an event again replaces
// its entry, which thereby moves to the end.
bool CSong::IndexControllerEvent(CObjectEvent* event, int track) {
  if (event == nullptr || !HasTrack(track)) return false;
  const int status = event->GetStatus();
  if (status != kStatusControlChange && status != kStatusProgramChange) return false;
  auto* entry = new (std::nothrow) ControllerIndexEntry();
  if (entry == nullptr) return false;
  entry->tick = event->tick;
  entry->track = static_cast<uint8_t>(track);
  entry->status = static_cast<uint8_t>(status);
  if (status == kStatusControlChange) {
    auto* change = static_cast<CObjectEventControlChange*>(event);
    // The old entry goes only after the new one has been allocated, so running out of memory
    // leaves the event indexed as before.
    if (change->indexEntry != nullptr) UnindexControllerEvent(change->indexEntry);
    entry->data1 = static_cast<uint8_t>(ClampData(change->controller));
    entry->data2 = static_cast<uint8_t>(ClampData(change->value));
    change->indexEntry = entry;
  } else {
    auto* change = static_cast<CObjectEventProgramChange*>(event);
    if (change->indexEntry != nullptr) UnindexControllerEvent(change->indexEntry);
    entry->data1 = static_cast<uint8_t>(ClampData(change->program));
    entry->data2 = 0;
    change->indexEntry = entry;
  }
  ListAppend(lists.indexHead, lists.indexTail, entry);
  InvalidateProgramTables();
  return true;
}

// Frees the entry without touching the event that points to it; the caller must replace or clear
// that event's indexEntry.
void CSong::UnindexControllerEvent(ControllerIndexEntry* entry) {
  if (entry == nullptr) return;
  ListUnlink(lists.indexHead, lists.indexTail, entry);
  delete entry;
  InvalidateProgramTables();
}

// Const because it refills only the look-up cache. GetProgramAt calls it with lookupMutex_ held,
// which keeps two readers from filling the tables together.
void CSong::RebuildProgramTables() const {
  for (auto& table : programTables_) table.clear();
  for (const ControllerIndexEntry* e = lists.indexHead; e != nullptr; e = e->next) {
    if (e->status == kStatusProgramChange && e->track < kTrackCount) {
      programTables_[e->track].emplace_back(e->tick, e->data1);
    }
  }
  for (auto& table : programTables_) {
    // The sort must be stable: entries at one tick stay in index order, which lets GetProgramAt
    // pick the last indexed.
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
}

// The latest program change at or before `tick`; of several at one tick, the last indexed.
int CSong::GetProgramAt(int track, int tick) const {
  if (!HasTrack(track)) return 0;
  std::lock_guard<std::mutex> lock(lookupMutex_);
  // The flag is cleared before the rebuild, so one raised again while it runs survives and the
  // next look-up rebuilds once more.
  if (programTablesStale_.exchange(0, std::memory_order_acq_rel) != 0) RebuildProgramTables();
  const auto& table = programTables_[track];
  // With entries (0, 5), (480, 12), (480, 30), tick 479 gives 5 and tick 480 gives 30; a tick
  // before the first entry gives program 0.
  const auto after =
      std::upper_bound(table.begin(), table.end(), tick, [](int t, const auto& entry) { return t < entry.first; });
  return after == table.begin() ? 0 : (after - 1)->second;
}
