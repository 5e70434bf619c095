/*
 * Stores the sequences' `ownChunk` flags as list indexes, so the sequence list must already be
 * loaded when the loader runs.
 */
#include "files/qrl_own_chunks.h"

#include "model/song.h"

bool SaveOwnChunks(const CSong& song, QrlChunkOut& out) {
  int32_t count = 0;
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) count += static_cast<int>(s->ownChunk != 0);
  if (count == 0) return true;
  out.Word(count);
  int32_t index = 0;
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next, ++index) {
    if (s->ownChunk != 0) out.Word(index);
  }
  return true;
}

bool LoadOwnChunks(CSong& song, ByteReader& in) {
  int32_t count = 0;
  if (!ReadChunkCount(in, 4, &count)) return false;
  CSequence* s = song.lists.sequenceHead;
  int32_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t index = 0;
    if (!in.ReadLe32(&index) || index < at) return false;
    // `at` stays on the last marked sequence: for indexes 2 and 5 the walk takes two steps, then
    // three.
    for (; s && at < index; ++at) s = s->next;  // indexes rise: one walk over the list
    if (!s) return false;
    s->ownChunk = 1;
  }
  return true;
}
