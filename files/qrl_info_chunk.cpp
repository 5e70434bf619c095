/*
 * Stores the song's list of information texts and kept meta events, and rebuilds it through the
 * song's own methods. Records vary in size, since the event's bytes follow the three fixed words.
 */
#include "files/qrl_info_chunk.h"

#include <vector>

#include "model/song.h"

bool SaveInfoChunk(const CSong& song, QrlChunkOut& out) {
  if (song.HasOnlyDefaultInfoTexts()) return true;
  int32_t count = 0;
  for (const CObjectEvent* e = song.lists.infoTextHead; e; e = e->next) ++count;
  out.Word(count);
  for (const CObjectEvent* e = song.lists.infoTextHead; e; e = e->next) {
    const auto* text = static_cast<const CObjectMetaEventText*>(e);
    out.Word(text->kind);
    out.Word(text->tick);
    out.Text(reinterpret_cast<const char*>(text->data), text->data ? static_cast<size_t>(text->length) : 0);
  }
  return true;
}

bool LoadInfoChunk(CSong& song, ByteReader& in) {
  int32_t count = 0;
  if (!ReadChunkCount(in, 12, &count)) return false;  // kind, tick, length
  // The texts already in the song go first, so the chunk replaces the list instead of adding to
  // it.
  song.ClearInfoTexts();
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < count; ++i) {
    int32_t kind = 0, tick = 0, length = 0;
    if (!in.ReadLe32(&kind) || !in.ReadLe32(&tick) || !in.ReadLe32(&length)) return false;
    // The sign is tested before the cast, as a negative length would turn into a huge size.
    if (length < 0 || static_cast<size_t>(length) > in.Remaining()) return false;
    bytes.assign(in.Here(), in.Here() + length);
    in.Skip(static_cast<size_t>(length));
    if (!song.AddKeptMetaEvent(kind, tick, bytes.data(), length)) return false;
  }
  return true;
}
