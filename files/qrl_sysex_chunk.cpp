#include "files/qrl_sysex_chunk.h"

#include "model/song.h"

int SaveSysExChunk(const CSong& song, QrlChunkOut& out) {
  if (!song.lists.sysExHead) return 1;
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
  return 1;
}

int LoadSysExChunk(CSong& song, ByteReader& in) {
  int32_t count = 0;
  if (!ReadChunkCount(in, 16, &count)) return 0;  // track, tick, kind, length
  for (int32_t i = 0; i < count; ++i) {
    int32_t track = 0, tick = 0, kind = 0, length = 0;
    if (!in.ReadLe32(&track) || !in.ReadLe32(&tick) || !in.ReadLe32(&kind) || !in.ReadLe32(&length)) return 0;
    if (length < 0 || static_cast<size_t>(length) > in.Remaining()) return 0;
    if (!song.AddSysEx(track, tick, kind, in.Here(), length)) return 0;
    in.Skip(static_cast<size_t>(length));
  }
  return 1;
}
