#include "files/smf_export.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/file_bytes.h"
#include "files/vlq.h"
#include "model/byte_buffer.h"
#include "model/song.h"

namespace {

// One occurrence of an event in a chunk (a note occurs twice: at its tick and at its end),
// packed in one word so that sorting moves little memory:
//   bits 27-58  tick, offset so that signed ticks sort
//   bit  26     0 for a note's end, which goes before anything else at its tick
//   bits 24-25  number of bytes of a channel event (2 or 3), 0 for a meta event
//   bits 0-23   the channel event's bytes, first in the low byte; for a meta event the index
//               of the event in the list's meta array
// A channel event is encoded while it is collected, walking the song's lists in their own
// order, so that writing the sorted chunk reads memory in sequence; running status is applied
// as the chunk is written. Meta events keep a link and encode themselves then.
using ExportItem = uint64_t;
constexpr int kKeyShift = 26;  // the sort key is bits 26-58
constexpr int kKeyBits = 33;

ExportItem PackItem(int32_t tick, int noteEnd, int length, uint32_t payload) {
  return uint64_t(static_cast<uint32_t>(tick) ^ 0x80000000u) << 27 | uint64_t(noteEnd != 0 ? 0 : 1) << 26 |
         uint64_t(length) << 24 | (payload & 0xFFFFFFu);
}
int32_t TickOf(ExportItem item) { return static_cast<int32_t>(static_cast<uint32_t>(item >> 27) ^ 0x80000000u); }
int LengthOf(ExportItem item) { return static_cast<int>(item >> 24) & 3; }
uint32_t PayloadOf(ExportItem item) { return static_cast<uint32_t>(item) & 0xFFFFFFu; }

// The items of one chunk. Filled in two passes over the song, the first only counting, so
// the arrays are allocated once at their final size.
struct ExportList {
  std::vector<ExportItem> items;
  std::vector<const CObjectEvent*> metas;
  size_t count = 0;
  int write = 0;
};

constexpr int kSharedList = kTrackCount;        // lists 0-15 are the tracks' in format 1
constexpr int kFirstOwnList = kTrackCount + 1;  // then the sequences of a chunk of their own
constexpr size_t kMaxMetas = 0xFFFFFF;

struct CountingSink {
  static constexpr bool kNeedsValues = false;
  ExportList* lists;
  void Add(int list, int32_t, const CObjectEvent*, int, int, int) { ++lists[list].count; }
  void Flag(int list) { lists[list].write = 1; }
};

struct FillingSink {
  static constexpr bool kNeedsValues = true;
  ExportList* lists;
  ByteBuffer scratch;
  void Add(int list, int32_t tick, const CObjectEvent* event, int channel, int extra, int noteEnd) {
    ExportList& l = lists[list];
    if (event->GetStatus() == kStatusMeta || event->GetStatus() == kStatusSysEx) {
      if (l.metas.size() >= kMaxMetas) return;
      l.items.push_back(PackItem(tick, noteEnd, 0, static_cast<uint32_t>(l.metas.size())));
      l.metas.push_back(event);
      return;
    }
    scratch.length = 0;
    event->EncodeSmf(scratch, extra, channel, nullptr);
    if (scratch.length < 2 || scratch.length > 3) return;  // not a channel message
    uint32_t payload = 0;
    for (int i = 0; i < scratch.length; ++i) payload |= uint32_t(scratch.data[i]) << (8 * i);
    l.items.push_back(PackItem(tick, noteEnd, scratch.length, payload));
  }
  void Flag(int) {}
};

// The encoder argument of a channel event on track t.
int ExtraFor(const CSong& song, const CObjectEvent* event, int track) {
  if (event->GetStatus() != kStatusControlChange) return 0;
  const auto* cc = static_cast<const CObjectEventControlChange*>(event);
  if (cc->controller == 7) return song.GetTrackVolume(track);
  if (cc->controller == 10) return song.GetTrackBalanceOn(track) != 0 ? 256 + song.GetTrackBalance(track) : 0;
  return 0;
}

bool IsChannelStatus(int status) { return status >= kStatusNote && status <= kStatusPitchBend; }

// A track's program, volume or pan at tick 0 still as an import into a new song left it, where
// the file set none (or set it in the track's sequence, which is written): left out, as the file
// did, while the mixer leaves the value as it is and no other track plays on the track's channel,
// and on a track the file did not play, while it holds no sequence.
bool LeftAsImported(const CSong& song, const CObjectEvent* e, int track, const int* tracksOnChannel,
                    const bool* holdsSequence) {
  const CSong::ImportedStart& start = song.importedStart[track];
  if (e->tick != 0 || song.GetTrackChannel(track) != track || tracksOnChannel[track] != 1) return false;
  if (start.played == 0 && holdsSequence[track]) return false;
  if (e->GetStatus() == kStatusProgramChange)
    return start.program >= 0 && static_cast<const CObjectEventProgramChange*>(e)->program == start.program;
  if (e->GetStatus() != kStatusControlChange) return false;
  const auto* change = static_cast<const CObjectEventControlChange*>(e);
  if (change->controller == 7)
    return start.volume >= 0 && change->value == start.volume && song.GetTrackVolume(track) == 100;
  if (change->controller == 10)
    return start.pan >= 0 && change->value == start.pan && song.GetTrackBalanceOn(track) == 0;
  return false;
}

bool IsInformationKind(int kind) {
  return kind == kMetaText || kind == kMetaCopyright || kind == kMetaLyric || kind == kMetaMarker ||
         kind == kMetaCuePoint;
}

void FreeTrackNames(SongLists& lists) {
  for (CObjectMetaEventText*& slot : lists.trackNames) {
    delete slot;
    slot = nullptr;
  }
}

// Gives each track its own name, else the name of its last named sequence (of those without a
// chunk of their own).
void FillTrackNames(CSong& song) {
  SongLists& lists = song.lists;
  FreeTrackNames(lists);
  auto name = [&lists](int track, const char* text, int length) {
    CObjectMetaEventText*& slot = lists.trackNames[track];
    if (!slot) {
      slot = new (std::nothrow) CObjectMetaEventText(kMetaTrackName);
      if (!slot) return;
      slot->tick = 0;
    }
    slot->SetText(text, length);
  };
  for (const CSequence* s = lists.sequenceHead; s; s = s->next) {
    if ((s->name[0] == 0) || s->track < 0 || s->track >= kTrackCount || s->ownChunk != 0) continue;
    name(s->track, s->name, static_cast<int>(strnlen(s->name, kMaxSequenceNameLength)));
  }
  for (int t = 0; t < kTrackCount; ++t) {
    const std::string& own = song.GetTrackName(t);
    if (!own.empty()) name(t, own.data(), static_cast<int>(own.size()));
  }
}

// What goes into which list: per track (format 1) or all in the shared one (format 0) the
// track names, the track events and the sequences of tracks not muted, both ends of every
// note; the system-exclusive messages, the tempo map, the signatures and the texts in the
// shared list. A list is written when a sequence gave it an event (a track of controllers only
// is music too), the shared one when it received any of its own.
// The sequences that an imported file gave chunks of their own (several named tracks on one
// channel): each is exported again as a chunk on its track's channel, named after it, after the
// track's own chunk, which is written too so that the track's events go with it.
struct OwnChunks {
  std::vector<const CSequence*> sequences;
  std::vector<std::unique_ptr<CObjectMetaEventText>> names;
  std::unordered_map<const CSequence*, int> listOf;

  explicit OwnChunks(const CSong& song) {
    const int trackCount = std::clamp(song.GetTrackCount(), 0, kTrackCount);
    for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) {
      if (s->ownChunk == 0 || s->track < 0 || s->track >= trackCount) continue;
      listOf.emplace(s, kFirstOwnList + static_cast<int>(sequences.size()));
      sequences.push_back(s);
      auto name = std::make_unique<CObjectMetaEventText>(kMetaTrackName);
      name->SetText(s->name, static_cast<int>(strnlen(s->name, kMaxSequenceNameLength)));
      names.push_back(std::move(name));
    }
  }
};

template <class Sink>
void Collect(const CSong& song, int kind, const OwnChunks& own, Sink& sink) {
  const SongLists& lists = song.lists;
  auto extra = [&song](const CObjectEvent* e, int t) { return Sink::kNeedsValues ? ExtraFor(song, e, t) : 0; };
  const int trackCount = std::clamp(song.GetTrackCount(), 0, kTrackCount);
  auto destination = [kind](int t) { return kind == kExportFormat1 ? t : kSharedList; };

  // System-exclusive messages first, so that a reset at a tick comes before what it resets.
  for (const CObjectEvent* e = lists.sysExHead; e; e = e->next) {
    sink.Add(kSharedList, e->tick, e, 0, 0, 0);
    sink.Flag(kSharedList);
  }

  for (int t = 0; t < trackCount; ++t) {
    if (lists.trackNames[t]) sink.Add(destination(t), 0, lists.trackNames[t], song.GetTrackChannel(t), 0, 0);
  }
  for (size_t i = 0; i < own.sequences.size(); ++i) {
    if (own.names[i]->data)
      sink.Add(kind == kExportFormat1 ? kFirstOwnList + int(i) : kSharedList, 0, own.names[i].get(), 0, 0, 0);
  }
  int tracksOnChannel[kTrackCount] = {};
  for (int t = 0; t < trackCount; ++t) ++tracksOnChannel[song.GetTrackChannel(t) & 0x0F];
  bool holdsSequence[kTrackCount] = {};
  for (const CSequence* s = lists.sequenceHead; s; s = s->next)
    if (s->track >= 0 && s->track < kTrackCount) holdsSequence[s->track] = true;
  for (int t = 0; t < trackCount; ++t) {
    for (const CObjectEvent* e = lists.trackEventHead[t]; e; e = e->next) {
      if (!IsChannelStatus(e->GetStatus()) || LeftAsImported(song, e, t, tracksOnChannel, holdsSequence)) continue;
      sink.Add(destination(t), e->tick, e, song.GetTrackChannel(t), extra(e, t), 0);
    }
  }
  for (const CSequence* s = lists.sequenceHead; s; s = s->next) {
    const int t = s->track;
    if (t < 0 || t >= trackCount || song.GetTrackMute(t)) continue;
    int list = destination(t);
    if (s->ownChunk && kind == kExportFormat1) {
      const auto found = own.listOf.find(s);
      if (found != own.listOf.end()) list = found->second;
      sink.Flag(destination(t));
    }
    const int channel = song.GetTrackChannel(t);
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) {
      const int status = e->GetStatus();
      if (!IsChannelStatus(status)) continue;
      sink.Add(list, e->tick, e, channel, extra(e, t), 0);
      sink.Flag(list);
      if (status == kStatusNote) sink.Add(list, static_cast<const CObjectEventNote*>(e)->endTick, e, channel, 1, 1);
    }
  }
  for (const CObjectEvent* e = lists.tempoHead; e; e = e->next) {
    sink.Add(kSharedList, e->tick, e, 0, 0, 0);
    sink.Flag(kSharedList);
  }
  for (const CObjectEvent* e = lists.signatureHead; e; e = e->next) {
    sink.Add(kSharedList, e->tick, e, 0, 0, 0);
    sink.Flag(kSharedList);
  }
  const int includeInfo = song.GetIncludeInfo();
  for (const CObjectMetaEventText* e = lists.infoTextHead; e; e = static_cast<const CObjectMetaEventText*>(e->next)) {
    if (!includeInfo && IsInformationKind(e->kind)) continue;
    sink.Add(kSharedList, e->tick, e, 0, 0, 0);
    sink.Flag(kSharedList);
  }
}

// Puts a list in writing order: by tick, a note's end before anything else at its tick,
// otherwise in collection order. A stable radix sort on the 33 key bits: the lists hold two
// items per note, too many for a comparison sort to be cheap.
void SortItems(std::vector<ExportItem>& items) {
  std::vector<ExportItem> scratch(items.size());
  constexpr int kDigitBits = 8;
  constexpr size_t kBuckets = size_t(1) << kDigitBits;
  size_t count[kBuckets];
  for (int bit = 0; bit < kKeyBits; bit += kDigitBits) {
    const int shift = kKeyShift + bit;
    std::fill(count, count + kBuckets, 0);
    for (const ExportItem item : items) ++count[(item >> shift) & (kBuckets - 1)];
    if (std::find(count, count + kBuckets, items.size()) != count + kBuckets) continue;  // one digit everywhere
    size_t sum = 0;
    for (size_t& c : count) {
      const size_t n = c;
      c = sum;
      sum += n;
    }
    for (const ExportItem item : items) scratch[count[(item >> shift) & (kBuckets - 1)]++] = item;
    items.swap(scratch);
  }
}

// Appends one "MTrk" chunk of the sorted list to `out`, which has room reserved for it.
void AppendChunk(const ExportList& list, ByteBuffer& scratch, std::vector<uint8_t>& out) {
  out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
  const size_t bodyStart = out.size();
  uint16_t runningStatus = 0;
  int64_t previous = 0;
  uint8_t channelBytes[3];
  for (const ExportItem item : list.items) {
    const uint8_t* bytes = channelBytes;
    int count = LengthOf(item);
    const uint32_t payload = PayloadOf(item);
    if (count == 0) {  // a meta or system-exclusive event: it encodes itself and clears the running status
      scratch.length = 0;
      list.metas[payload]->EncodeSmf(scratch, 0, 0, &runningStatus);
      if (scratch.length <= 0) continue;  // a text without data: nothing, not even a delta
      bytes = scratch.data;
      count = scratch.length;
    } else {
      for (int i = 0; i < count; ++i) channelBytes[i] = static_cast<uint8_t>(payload >> (8 * i));
      if (channelBytes[0] == runningStatus) {
        ++bytes;  // the same status as the previous channel message: data bytes only
        --count;
      } else {
        runningStatus = channelBytes[0];
      }
    }
    // Ticks before the previous one (negative ticks) are written at the previous tick; a
    // gap beyond what four bytes can hold is cut to the largest one.
    int64_t delta = TickOf(item) - previous;
    if (delta < 0) delta = 0;
    if (delta > vlq::kMaxValue) delta = vlq::kMaxValue;
    previous += delta;
    uint8_t quantity[vlq::kMaxBytes];
    const int n = vlq::Encode(static_cast<uint32_t>(delta), quantity);
    out.insert(out.end(), quantity, quantity + n);
    out.insert(out.end(), bytes, bytes + count);
  }
  out.insert(out.end(), {0x00, kStatusMeta, 0x2F, 0x00});
  const uint32_t length = static_cast<uint32_t>(out.size() - bodyStart);
  for (int i = 0; i < 4; ++i) out[bodyStart - 4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
}

bool WriteAll(const char* path, const std::vector<uint8_t>& bytes, FileFailure* why) {
  ReplacingFileWriter writer;
  if (!writer.Open(path)) return Refuse(why, writer.Failure());
  if (std::fwrite(bytes.data(), 1, bytes.size(), writer.File()) != bytes.size()) return Refuse(why, writer.Failure());
  return writer.Commit() || Refuse(why, writer.Failure());
}

void BuildBytes(CSong& song, int kind, std::vector<uint8_t>& bytes) {
  const OwnChunks own(song);
  std::vector<ExportList> lists(kFirstOwnList + own.sequences.size());
  CountingSink counting{lists.data()};
  Collect(song, kind, own, counting);
  size_t estimate = 14;
  for (ExportList& list : lists) {
    list.items.reserve(list.count);
    // Channel events take at most 4 delta bytes and 3 event bytes.
    estimate += list.write != 0 ? 12 + 7 * list.count : 0;
  }
  FillingSink filling{lists.data(), {}};
  Collect(song, kind, own, filling);

  int chunks = 0;
  for (const ExportList& list : lists) chunks += list.write;
  bytes.clear();
  bytes.reserve(estimate);
  const int ticksPerQuarter = song.GetTicksPerQuarter();
  const uint8_t header[14] = {'M',
                              'T',
                              'h',
                              'd',
                              0,
                              0,
                              0,
                              6,
                              0,
                              static_cast<uint8_t>(kind == kExportFormat1 ? 1 : 0),
                              static_cast<uint8_t>(chunks >> 8),
                              static_cast<uint8_t>(chunks),
                              static_cast<uint8_t>(ticksPerQuarter >> 8),
                              static_cast<uint8_t>(ticksPerQuarter)};
  bytes.insert(bytes.end(), header, header + sizeof header);
  ByteBuffer scratch;
  // The shared chunk first, then the tracks' in the song's export order (track order unless a
  // file gave another), each followed by the chunks of its own of that track's sequences.
  std::vector<int> order{kSharedList};
  for (int8_t t : song.exportTrackOrder) {
    order.push_back(t);
    for (size_t i = 0; i < own.sequences.size(); ++i)
      if (own.sequences[i]->track == t) order.push_back(kFirstOwnList + static_cast<int>(i));
  }
  for (int index : order) {
    ExportList& list = lists[static_cast<size_t>(index)];
    if (list.write == 0) continue;
    SortItems(list.items);
    AppendChunk(list, scratch, bytes);
    std::vector<ExportItem>().swap(list.items);  // written: give the memory back at once
  }
}

bool Export(CSong& song, const char* path, int kind, FileFailure* why) {
  std::vector<uint8_t> bytes;
  BuildBytes(song, kind, bytes);
  return WriteAll(path, bytes, why);
}

bool Refusal(CSong& song, int kind, FileFailure* why) {
  if (kind != kExportFormat0 && kind != kExportFormat1) return Refuse(why, FileFailure::UnsupportedMidiFormat);
  // The header holds the resolution in 16 bits.
  if (song.GetTicksPerQuarter() <= 0 || song.GetTicksPerQuarter() > 0xFFFF)
    return Refuse(why, FileFailure::ResolutionTooFine);
  return true;
}

}  // namespace

bool ExportMidiFile(CSong& song, const char* path, int kind, FileFailure* why) {
  if (!path || (*path == 0)) return Refuse(why, FileFailure::FileMissing);
  if (!Refusal(song, kind, why)) return false;
  bool ok = false;
  try {
    FillTrackNames(song);
    ok = Export(song, path, kind, why);
  } catch (...) {  // out of memory for the lists or the file image: nothing is written
    ok = Refuse(why, FileFailure::OutOfMemory);
  }
  FreeTrackNames(song.lists);
  return ok;
}

bool ExportMidiBytes(CSong& song, int kind, std::vector<uint8_t>& out, FileFailure* why) {
  out.clear();
  if (!Refusal(song, kind, why)) return false;
  bool ok = true;
  try {
    FillTrackNames(song);
    BuildBytes(song, kind, out);
  } catch (...) {
    out.clear();
    ok = Refuse(why, FileFailure::OutOfMemory);
  }
  FreeTrackNames(song.lists);
  return ok;
}
