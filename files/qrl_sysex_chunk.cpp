/*
 * Stores the song's system-exclusive messages, each as three words and a text, and adds them back
 * one by one in the same order. Messages added before a damaged record stay in the song.
 */
#include "files/qrl_sysex_chunk.h"

#include "model/song.h"

bool SaveSysExChunk(const CSong& song, QrlChunkOut& out) {
  if (!song.lists.sysExHead) return true;
  int32_t count = 0;
  for (const CObjectEvent* e = song.lists.sysExHead; e; e = e->next) ++count;
  out.Word(count);
  for (const CObjectEvent* e = song.lists.sysExHead; e; e = e->next) {
    const auto* x = static_cast<const CObjectEventSysEx*>(e);
    out.Word(x->track);
    out.Word(x->tick);
    out.Word(x->kind);
    out.Text(reinterpret_cast<const char*>(x->data), static_cast<size_t>(x->length));
  }
  return true;
}

bool LoadSysExChunk(CSong& song, ByteReader& in) {
  int32_t count = 0;
  // 16 bytes is the size of a record whose message is empty.
  if (!ReadChunkCount(in, 16, &count)) return false;  // track, tick, kind, length
  for (int32_t i = 0; i < count; ++i) {
    int32_t track = 0, tick = 0, kind = 0, length = 0;
    if (!in.ReadLe32(&track) || !in.ReadLe32(&tick) || !in.ReadLe32(&kind) || !in.ReadLe32(&length)) return false;
    if (length < 0 || static_cast<size_t>(length) > in.Remaining()) return false;
    // The bytes are taken straight from the reader's position, so the skip past them has to come
    // afterwards.
    if (!song.AddSysEx(track, tick, kind, in.Here(), length)) return false;
    in.Skip(static_cast<size_t>(length));
  }
  return true;
}
