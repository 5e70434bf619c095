/*
 * Stores nonzero release velocities apart from the notes, each addressed by sequence index and
 * event index. The loader sets them on notes already in the lists, so the sequences and their
 * events must be loaded first, in the order they were saved in.
 */
#include "files/qrl_release_velocity_chunk.h"

#include <cstdint>

#include "model/song.h"

namespace {
const CObjectEventNote* WithRelease(const CObjectEvent* e) {
  if (e->GetStatus() != kStatusNote) return nullptr;
  const auto* note = static_cast<const CObjectEventNote*>(e);
  return note->releaseVelocity != 0 ? note : nullptr;
}
}  // namespace

bool SaveReleaseVelocityChunk(const CSong& song, QrlChunkOut& out) {
  int64_t count = 0;
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) {
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next)
      if (WithRelease(e) != nullptr) ++count;
  }
  if (count == 0) return true;
  // A record is three words, 12 bytes, so this keeps the records' total size within an int32_t.
  if (count > INT32_MAX / 12) return false;
  out.Word(static_cast<int32_t>(count));
  int32_t sequence = 0;
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next, ++sequence) {
    int32_t index = 0;
    // `index` counts all events, not just notes, because the loader steps through the same full
    // list.
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next, ++index) {
      const CObjectEventNote* note = WithRelease(e);
      if (!note) continue;
      out.Word(sequence);
      out.Word(index);
      out.Word(note->releaseVelocity);
    }
  }
  return true;
}

bool LoadReleaseVelocityChunk(CSong& song, ByteReader& in) {
  int32_t count = 0;
  if (!ReadChunkCount(in, 12, &count)) return false;
  // The records rise through the sequences and their events: one walk over the lists.
  CSequence* s = song.lists.sequenceHead;
  int32_t sequenceAt = 0;
  CObjectEvent* e = s ? s->firstEvent : nullptr;
  int32_t eventAt = 0;
  int32_t previousSequence = -1, previousEvent = -1;
  for (int32_t i = 0; i < count; ++i) {
    int32_t sequence = 0, index = 0, velocity = 0;
    if (!in.ReadLe32(&sequence) || !in.ReadLe32(&index) || !in.ReadLe32(&velocity)) return false;
    // After record (1, 4), a record (1, 5) or (2, 0) passes, while (1, 4) or (0, 9) is refused.
    if (sequence < previousSequence || (sequence == previousSequence && index <= previousEvent) || index < 0)
      return false;
    // Zero is refused too, since the saver leaves such notes out.
    if (velocity < 1 || velocity > 127) return false;
    for (; s && sequenceAt < sequence; ++sequenceAt) {
      s = s->next;
      e = s ? s->firstEvent : nullptr;
      // Event indexes start again in each sequence; within one sequence the walk goes on from the
      // last note.
      eventAt = 0;
    }
    if (!s) return false;
    for (; e && eventAt < index; ++eventAt) e = e->next;
    if (!e || e->GetStatus() != kStatusNote) return false;
    static_cast<CObjectEventNote*>(e)->releaseVelocity = static_cast<uint8_t>(velocity);
    previousSequence = sequence;
    previousEvent = index;
  }
  return true;
}
