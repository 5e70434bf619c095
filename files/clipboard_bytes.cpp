/*
 * Writes a ClipboardContent as a magic followed by little-endian words and reads it back. After
 * the magic come the kind, the resolution and the first track, then either one event list or a
 * counted run of sequences, each with its own event list. Decode walks that layout in the very
 * order EncodeClipboard lays it down, so a field added or moved on one side needs the same change
 * on the other. Decode may stop with `out` half filled; DecodeClipboard, its caller, empties it.
 */
#include "files/clipboard_bytes.h"

#include <cstring>

#include "files/byte_reader.h"
#include "model/events.h"
#include "model/sequence.h"
#include "model/song_parameters.h"

namespace {

constexpr char kMagic[8] = {'Q', 'R', 'L', 'C', 'L', 'I', 'P', '1'};
// One status byte and five 32-bit words, 1 + 5 * 4 = 21. ReadCount relies on it to bound a list,
// so it must change along with PutEvents and ReadEvents.
constexpr size_t kEventBytes = 21;
constexpr int32_t kMaxTicksPerQuarter = 0xFFFF;

// Takes 64 bits so that sizes and signed fields both pass, and keeps the low 32: -1 goes out as
// four bytes of 0xFF, which ReadLe32 turns back into -1.
void PutLe32(std::vector<uint8_t>& out, int64_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutEvents(std::vector<uint8_t>& out, const std::vector<ClipEvent>& events) {
  PutLe32(out, static_cast<int64_t>(events.size()));
  for (const ClipEvent& e : events) {
    out.push_back(e.status);
    PutLe32(out, e.tick);
    PutLe32(out, e.endTick);
    PutLe32(out, e.data1);
    PutLe32(out, e.data2);
    PutLe32(out, e.mark);
  }
}

// Dividing what is left by `unit` cannot overflow as count * unit could. With 50 bytes left and 21
// per event, 50 / 21 = 2, so a count of 3 is refused.
bool ReadCount(ByteReader& reader, size_t unit, uint32_t* count) {
  int32_t raw = 0;
  if (!reader.ReadLe32(&raw) || raw < 0) return false;
  *count = static_cast<uint32_t>(raw);
  // Announced items must fit in what is left: a forged count allocates nothing.
  return static_cast<size_t>(*count) <= reader.Remaining() / unit;
}

// kStatusNoteOff is not accepted: a note carries its own end in endTick.
bool IsChannelStatus(int status) {
  return status == kStatusNote || status == kStatusKeyPressure || status == kStatusControlChange ||
         status == kStatusProgramChange || status == kStatusChannelPressure || status == kStatusPitchBend;
}

bool ReadEvents(ByteReader& reader, std::vector<ClipEvent>& events) {
  uint32_t count = 0;
  if (!ReadCount(reader, kEventBytes, &count)) return false;
  events.resize(count);
  for (ClipEvent& e : events) {
    if (!reader.ReadU8(&e.status) || !reader.ReadLe32(&e.tick) || !reader.ReadLe32(&e.endTick) ||
        !reader.ReadLe32(&e.data1) || !reader.ReadLe32(&e.data2) || !reader.ReadLe32(&e.mark)) {
      return false;
    }
    if (!IsChannelStatus(e.status) || e.tick < 0) return false;
    // Only a note has its end checked; one that ends on its own start tick passes.
    if (e.status == kStatusNote && e.endTick < e.tick) return false;
  }
  return true;
}

bool Decode(ByteReader& reader, ClipboardContent& out) {
  char magic[sizeof kMagic];
  if (!reader.ReadBytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) return false;
  int32_t kind = 0;
  if (!reader.ReadLe32(&kind) || !reader.ReadLe32(&out.ticksPerQuarter) || !reader.ReadLe32(&out.firstTrack))
    return false;
  // Checked as a plain number first, so the cast below yields one of the two kinds handled here.
  if (kind != static_cast<int>(ClipKind::kSequences) && kind != static_cast<int>(ClipKind::kEvents)) return false;
  if (out.ticksPerQuarter <= 0 || out.ticksPerQuarter > kMaxTicksPerQuarter) return false;
  if (out.firstTrack < 0 || out.firstTrack >= kTrackCount) return false;
  out.kind = static_cast<ClipKind>(kind);
  if (out.kind == ClipKind::kEvents) return ReadEvents(reader, out.events);
  // A sequence takes at least its four words, its name length and its event count.
  uint32_t count = 0;
  // Five words of four bytes make the 20. No sequences at all is refused, while an event clip may
  // hold an empty list.
  if (!ReadCount(reader, 20, &count) || count == 0) return false;
  out.sequences.resize(count);
  for (ClipSequence& s : out.sequences) {
    int32_t nameLength = 0;
    if (!reader.ReadLe32(&s.trackOffset) || !reader.ReadLe32(&s.start) || !reader.ReadLe32(&s.end) ||
        !reader.ReadLe32(&nameLength)) {
      return false;
    }
    if (s.trackOffset <= -kTrackCount || s.trackOffset >= kTrackCount || s.start < 0 || s.end <= s.start) return false;
    // The name is taken straight from the reader's memory, which checks nothing itself, so its
    // length is held against the remaining bytes first; the Skip after it then cannot fail.
    if (nameLength < 0 || nameLength > kMaxSequenceNameLength || static_cast<size_t>(nameLength) > reader.Remaining())
      return false;
    s.name.assign(reinterpret_cast<const char*>(reader.Here()), static_cast<size_t>(nameLength));
    reader.Skip(static_cast<size_t>(nameLength));
    if (s.name.find('\0') != std::string::npos) return false;
    if (!ReadEvents(reader, s.events)) return false;
  }
  return true;
}

}  // namespace

void EncodeClipboard(const ClipboardContent& clip, std::vector<uint8_t>& out) {
  out.clear();
  out.reserve(48 + clip.EventCount() * kEventBytes);
  out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
  PutLe32(out, static_cast<int>(clip.kind));
  PutLe32(out, clip.ticksPerQuarter);
  PutLe32(out, clip.firstTrack);
  if (clip.kind == ClipKind::kEvents) {
    PutEvents(out, clip.events);
    return;
  }
  PutLe32(out, static_cast<int64_t>(clip.sequences.size()));
  for (const ClipSequence& s : clip.sequences) {
    PutLe32(out, s.trackOffset);
    PutLe32(out, s.start);
    PutLe32(out, s.end);
    PutLe32(out, static_cast<int64_t>(s.name.size()));
    out.insert(out.end(), s.name.begin(), s.name.end());
    PutEvents(out, s.events);
  }
}

bool DecodeClipboard(const uint8_t* data, size_t size, ClipboardContent& out) {
  out.Clear();
  if (data == nullptr) return false;
  ByteReader reader(data, size);
  try {
    // A refusal and an exception both fall through to the second Clear, so a partly read clip
    // never reaches the caller.
    if (Decode(reader, out) && reader.Remaining() == 0) return true;
  } catch (...) {  // no memory for what the bytes announce
  }
  out.Clear();
  return false;
}
