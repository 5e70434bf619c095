#pragma once
#include <cstdint>

// One ready-to-send message of a play list: microseconds from the start of the song (through
// the tempo map the list was built with), the packed short message (for a system-exclusive
// message 0xF0 with its index in the engine's table above it), and the tick it stands at,
// which lets the time be taken again through another map after a tempo change.
struct PlayEntry {
  int64_t timeUs;
  uint32_t message;
  int32_t tick = 0;
};

// True when a must be sent before b: earlier time first; at equal times system-exclusive
// messages, then program changes, then control changes, then note offs, then the other kinds.
bool ComparePlayEntries(const PlayEntry& a, const PlayEntry& b);

// The time-sorted messages of one track. Grows by 100 entries; an entry that cannot be stored
// is dropped. Not copyable: it owns its array.
class PlayList {
public:
  PlayList() = default;
  ~PlayList();
  PlayList(const PlayList&) = delete;
  PlayList& operator=(const PlayList&) = delete;

  // Makes room for at least n entries in all (rounded up to a multiple of 100). 1 on success.
  bool Reserve(int32_t n);
  // Appends one entry; 0 when it had to be dropped.
  bool Append(int64_t timeUs, uint32_t message, int32_t tick = 0);
  void Sort();
  void Free();
  // Index of the first entry whose time is not before timeUs (count when all are earlier).
  int32_t FirstIndexAt(int64_t timeUs) const;
  // Index of the first entry whose tick is not before `tick` (the entries' ticks rise with
  // their times, so the same bisection serves).
  int32_t FirstIndexAtTick(int32_t tick) const;

  PlayEntry* entries = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  int32_t cursor = 0;
};
