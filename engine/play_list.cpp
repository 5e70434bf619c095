#include "engine/play_list.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "model/midi_status.h"

namespace {

constexpr int32_t kGrowBy = 100;
constexpr int32_t kLinearSearchBelow = 10;

// Order of kinds sharing one time: system exclusive (a reset before what it resets), programs,
// controllers, note offs, then the rest.
inline int KindRank(uint32_t message) {
  switch (message & 0xF0) {
    case kStatusSysEx: return 0;
    case kStatusProgramChange: return 1;
    case kStatusControlChange: return 2;
    case kStatusNoteOff: return 3;
    default: return 4;
  }
}

}  // namespace

// Time in the high bits, kind rank in the low ones: one integer comparison per pair.
inline uint64_t SortKey(const PlayEntry& e) {
  return (static_cast<uint64_t>(e.timeUs) << 3) | static_cast<uint64_t>(KindRank(e.message));
}

bool ComparePlayEntries(const PlayEntry& a, const PlayEntry& b) { return SortKey(a) < SortKey(b); }

// Sorts a range that is usually made of a few sorted runs (the track's own controllers, then the
// sequences' events) by merging the runs; a range of many runs is sorted outright.
static void SortRuns(PlayEntry* begin, PlayEntry* end) {
  constexpr size_t kMostRuns = 32;
  auto before = [](const PlayEntry& a, const PlayEntry& b) { return SortKey(a) < SortKey(b); };
  if (end - begin < 2) return;
  std::vector<PlayEntry*> bounds{begin};
  for (PlayEntry* p = begin + 1; p < end; ++p) {
    if (!before(*p, *(p - 1))) continue;
    bounds.push_back(p);
    if (bounds.size() > kMostRuns) {
      std::sort(begin, end, before);
      return;
    }
  }
  bounds.push_back(end);
  while (bounds.size() > 2) {
    std::vector<PlayEntry*> merged{bounds.front()};
    for (size_t i = 0; i + 2 < bounds.size(); i += 2) {
      std::inplace_merge(bounds[i], bounds[i + 1], bounds[i + 2], before);
      merged.push_back(bounds[i + 2]);
    }
    if (bounds.size() % 2 == 0) merged.push_back(bounds.back());
    bounds.swap(merged);
  }
}

PlayList::~PlayList() { Free(); }

bool PlayList::Reserve(int32_t n) {
  if (n <= capacity) return true;
  int32_t rounded = (n + kGrowBy - 1) / kGrowBy * kGrowBy;
  void* grown = std::realloc(entries, static_cast<size_t>(rounded) * sizeof(PlayEntry));
  if (!grown) return false;
  entries = static_cast<PlayEntry*>(grown);
  capacity = rounded;
  return true;
}

bool PlayList::Append(int64_t timeUs, uint32_t message, int32_t tick) {
  if (count == capacity && !Reserve(capacity + kGrowBy)) return false;
  entries[count++] = PlayEntry{timeUs, message, tick};
  return true;
}

void PlayList::Sort() {
  if (count < 2) return;
  auto before = [](const PlayEntry& a, const PlayEntry& b) { return SortKey(a) < SortKey(b); };
  // Entries arrive in event order, which is mostly time order for the starts and for the ends
  // apart. Sorting note-offs and the rest separately (usually nothing to do) and merging them is
  // linear for such lists; the merge keeps the kind order at equal times.
  auto* scratch = static_cast<PlayEntry*>(std::malloc(static_cast<size_t>(count) * sizeof(PlayEntry)));
  if (!scratch) {
    std::sort(entries, entries + count, before);
    return;
  }
  int32_t others = 0, offs = 0;
  for (int32_t i = 0; i < count; ++i)
    if ((entries[i].message & 0xF0) != kStatusNoteOff) entries[others++] = entries[i];
    else scratch[offs++] = entries[i];
  std::copy(scratch, scratch + offs, entries + others);
  SortRuns(entries, entries + others);
  SortRuns(entries + others, entries + count);
  std::merge(entries, entries + others, entries + others, entries + count, scratch, before);
  std::copy(scratch, scratch + count, entries);
  std::free(scratch);
}

void PlayList::Free() {
  std::free(entries);
  entries = nullptr;
  capacity = count = cursor = 0;
}

int32_t PlayList::FirstIndexAt(int64_t timeUs) const {
  if (!entries || count == 0) return 0;
  if (count < kLinearSearchBelow) {
    int32_t i = 0;
    while (i < count && entries[i].timeUs < timeUs) ++i;
    return i;
  }
  // Lower bound: the first of several entries sharing the time, as the linear scan finds it.
  int32_t low = 0, high = count;
  while (low < high) {
    int32_t mid = low + (high - low) / 2;
    if (entries[mid].timeUs < timeUs) low = mid + 1;
    else high = mid;
  }
  return low;
}

int32_t PlayList::FirstIndexAtTick(int32_t tick) const {
  if (!entries || count == 0) return 0;
  int32_t low = 0, high = count;
  while (low < high) {
    int32_t mid = low + (high - low) / 2;
    if (entries[mid].tick < tick) low = mid + 1;
    else high = mid;
  }
  return low;
}
