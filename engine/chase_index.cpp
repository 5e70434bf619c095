/*
 * Replays packed messages into a ChaseState and keeps copies of it at regular places in a list.
 * Build makes one forward pass; StateBefore starts from the closest earlier copy and replays the
 * rest through the same Apply, so both agree. With no copies, the replay starts at entry 0.
 */
#include "engine/chase_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/midi_message.h"

ChaseState::ChaseState() {
  // Bytes of 0xFF read as -1 in an int8_t; stored values are masked to 0-127, so they can't be
  // mistaken for it.
  std::memset(controllers, -1, sizeof controllers);
  std::memset(velocity, 0, sizeof velocity);
}

void ChaseState::Apply(uint32_t message) {
  const uint32_t d1 = MessageData1(message) & 0x7F;
  const uint32_t d2 = MessageData2(message) & 0x7F;
  switch (MessageKind(message)) {
    case kStatusNote:
      velocity[d1] = static_cast<uint8_t>(d2);  // velocity 0 is a note off
      break;
    case kStatusNoteOff: velocity[d1] = 0; break;
    case kStatusControlChange:
      // Channel mode messages (120-127) are commands, not state.
      if (d1 < 120) controllers[d1] = static_cast<int8_t>(d2);
      break;
    case kStatusProgramChange: program = static_cast<int16_t>(d1); break;
    case kStatusPitchBend: pitchBend = static_cast<int16_t>(d1 | (d2 << 7)); break;
    default: break;  // pressures pass with their note or moment
  }
}

bool ChaseIndex::Build(const PlayList& list) {
  Clear();
  if (!list.entries || list.count <= kStride) return true;
  try {
    snapshots.reserve(static_cast<size_t>(list.count / kStride) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  ChaseState state;
  for (int32_t i = 0; i < list.count; ++i) {
    // Copied before the entry is applied, so copy 1 covers entries 0-255.
    if (i % kStride == 0) snapshots.push_back(state);
    state.Apply(list.entries[i].message);
  }
  return true;
}

void ChaseIndex::Clear() {
  snapshots.clear();
  snapshots.shrink_to_fit();
}

void ChaseIndex::StateBefore(const PlayList& list, int32_t end, ChaseState& out) const {
  out = ChaseState();
  if (!list.entries) return;
  end = std::clamp(end, 0, list.count);
  int32_t from = 0;
  if (!snapshots.empty()) {
    // 512 entries give two copies, so an end of 512 would ask for copy 2; the limit picks copy 1
    // and entries 256-511 are replayed.
    const size_t k = std::min(snapshots.size() - 1, static_cast<size_t>(end / kStride));
    out = snapshots[k];
    from = static_cast<int32_t>(k) * kStride;
  }
  for (int32_t i = from; i < end; ++i) out.Apply(list.entries[i].message);
}
