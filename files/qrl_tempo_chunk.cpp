/*
 * Stores exact tempos as pairs of list index and microseconds, and sets them on tempo points that
 * must already be in the list when the loader runs.
 */
#include "files/qrl_tempo_chunk.h"

#include "model/song.h"

bool SaveExactTempoChunk(const CSong& song, QrlChunkOut& out) {
  int32_t count = 0;
  for (const CObjectEvent* e = song.lists.tempoHead; e; e = e->next) {
    count += static_cast<int>(static_cast<const CObjectMetaEventTempo*>(e)->ExactMicroseconds() != 0);
  }
  if (count == 0) return true;
  out.Word(count);
  int32_t index = 0;
  // `index` advances on skipped points as well, so it is the place in the whole list: if just the
  // third point is exact, 2 is written.
  for (const CObjectEvent* e = song.lists.tempoHead; e; e = e->next, ++index) {
    const int32_t us = static_cast<const CObjectMetaEventTempo*>(e)->ExactMicroseconds();
    if (us == 0) continue;
    out.Word(index);
    out.Word(us);
  }
  return true;
}

bool LoadExactTempoChunk(CSong& song, ByteReader& in) {
  int32_t count = 0;
  if (!ReadChunkCount(in, 8, &count)) return false;
  CObjectEvent* e = song.lists.tempoHead;
  int32_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t index = 0, us = 0;
    if (!in.ReadLe32(&index) || !in.ReadLe32(&us) || index < at || us <= 0) return false;
    for (; e && at < index; ++at) e = e->next;  // indexes rise: one walk over the list
    if (!e) return false;
    static_cast<CObjectMetaEventTempo*>(e)->SetMicrosecondsPerQuarter(us);
  }
  // The time map depends on the tempos just changed, so it is dropped once all are set.
  song.InvalidateTimeMap();
  return true;
}
