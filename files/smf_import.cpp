#include "files/smf_import.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "files/byte_reader.h"
#include "files/file_bytes.h"
#include "files/riff_midi.h"
#include "files/song_list_appender.h"
#include "files/vlq.h"
#include "model/intrusive_list.h"
#include "model/midi_status.h"
#include "model/song.h"
#include "model/track_names.h"

namespace {

// Last tick an imported event may reach, its note end included.
constexpr int64_t kLastTick = INT32_MAX;

struct ImportState {
  explicit ImportState(CSong& s) : song(s), lists(s) {}

  CSong& song;
  SongListAppender lists;     // tempo map, signatures and track programs
  const char* fileName = "";  // the import path after its last folder separator
  int format = 1;
  int32_t quarterOver24 = 0;  // a note's default length, in the song's ticks
  // The file's ticks per quarter and the song's: they differ when the file is imported into
  // a song that already holds sequences, whose division stays.
  int64_t fileDivision = 1;
  int64_t songDivision = 1;
  int64_t endTick = 0;
  // The first sequence of each track, found or made once: sequences are only ever added
  // during an import, so the first one of a track never changes.
  CSequence* destination[kTrackCount] = {};
  int destinationSearched[kTrackCount] = {};
  // Open notes per track and key: those struck on one tick (a strike ends earlier ones).
  struct OpenNote {
    CObjectEventNote* note;
    CSequence* sequence;  // its own: a track may hold a sequence per named chunk
  };
  std::vector<OpenNote> openNotes[kTrackCount][128];
  // Which chunk made each track's destination: another named chunk on the same track gets a
  // sequence of its own.
  int destinationChunk[kTrackCount] = {};
  // Tracks this import gave their first sequence, and whether the file set their program and
  // pan at tick 0: the others get what a General MIDI file assumes at its start.
  bool newTrack[kTrackCount] = {};
  bool programAtStart[kTrackCount] = {};
  bool panAtStart[kTrackCount] = {};
  // The text and the copyright the song held are replaced by the file's first ones.
  bool replacedText[3] = {};
};

// What the chunk parser keeps between events.
struct ChunkState {
  int64_t fileTick = 0;   // in the file's division
  int64_t tick = 0;       // the same in the song's
  int runningStatus = 0;  // 0x80..0xE0 after a channel message, 0xFF after a meta, 0 after SysEx
  int channelStatus = 0;  // the last channel message's kind, kept across meta and SysEx events
  CSequence* current = nullptr;
  int index = 0;                     // the chunk's number in the file, from 1
  CSequence* own[kTrackCount] = {};  // sequences of this chunk's own on tracks another chunk uses
  char trackName[kMaxSequenceNameLength + 1] = {};
  // The chunk's track name as the file gave it: kept as a meta event when no sequence takes it.
  std::vector<uint8_t> nameBytes;
  int32_t nameTick = -1;
  bool madeSequence = false;
  int64_t firstChannelTick = -1;  // of the chunk's first channel message that found a sequence
  // The chunk's first name, kept as an event because channel messages came before it.
  CObjectMetaEventText* keptName = nullptr;
};

const char* AfterLastSeparator(const char* path) {
  if (!path) return "";
  const char* name = path;
  for (const char* p = path; *p != 0; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

void CopyName(char* out, const uint8_t* text, size_t length) {
  if (length > static_cast<size_t>(kMaxSequenceNameLength)) length = kMaxSequenceNameLength;
  if (length != 0u) std::memcpy(out, text, length);
  out[length] = '\0';
}

CSequence* FindOrAddDestination(ImportState& state, ChunkState& chunk, int track) {
  if (track < 0 || track >= kTrackCount) return nullptr;
  if (chunk.own[track]) return chunk.own[track];
  if (state.destinationSearched[track] == 0) {
    state.destinationSearched[track] = 1;
    for (CSequence* s = state.song.lists.sequenceHead; s; s = s->next) {
      if (s->track == track) {
        state.destination[track] = s;
        break;
      }
    }
  }
  // Another chunk of this file made the track's sequence: this named chunk keeps its name in a
  // sequence of its own, exported as a chunk of its own (unless everything goes to one track).
  CSequence* found = state.destination[track];
  const int madeBy = state.destinationChunk[track];
  const bool apart = (found != nullptr) && madeBy > 0 && madeBy != chunk.index && (chunk.trackName[0] != 0) &&
                     state.song.importTargetTrack < 0;
  if (found && !apart) return found;
  SequenceHeader header;
  header.track = track;
  header.startTick = static_cast<int32_t>(chunk.tick);
  header.endTick = static_cast<int32_t>(chunk.tick);
  const char* name = chunk.trackName[0] != 0 ? chunk.trackName : state.fileName;
  CopyName(header.name, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
  CSequence* made = state.song.AddSequence(header);
  if (!made) return nullptr;
  if (apart) {
    made->ownChunk = 1;
    chunk.own[track] = made;
  } else {
    state.newTrack[track] = (found == nullptr);
    state.destination[track] = made;
    state.destinationChunk[track] = chunk.index;
  }
  return made;
}

void RaiseEnd(ImportState& state, CSequence* sequence, int32_t tick) {
  if (sequence->endTick < tick) sequence->endTick = tick;
  if (state.endTick < tick) state.endTick = tick;
}

void LowerStart(CSequence* sequence, int32_t tick) {
  if (sequence->startTick > tick) sequence->startTick = tick;
}

// One channel message for `sequence`; kind is the status without channel.
void HandleChannelMessage(ImportState& state, CSequence* sequence, int kind, int data1, int data2, int32_t tick) {
  CSong& song = state.song;
  const int track = sequence->track;
  if (track < 0 || track >= kTrackCount) return;
  switch (kind) {
    case kStatusNote:
      if (data2 != 0) {
        // A key struck again before its note-off: as a synthesizer plays it, the new strike ends
        // the sounding notes. Strikes on one tick sound together until the note-off.
        auto& sounding = state.openNotes[track][data1];
        size_t kept = 0;
        for (const ImportState::OpenNote& earlier : sounding) {
          if (earlier.note->tick == tick) {
            sounding[kept++] = earlier;
          } else {
            earlier.note->endTick = tick;
            earlier.note->open = 0;
          }
        }
        sounding.resize(kept);
        const int32_t end = tick + state.quarterOver24;
        CObjectEventNote* note = song.AddNote(sequence);
        if (!note) return;
        note->tick = tick;
        note->endTick = end;
        note->note = data1;
        note->velocity = data2;
        note->open = 1;
        if (sequence->endTick < end) sequence->endTick = end;
        LowerStart(sequence, tick);
        if (state.endTick < end) state.endTick = end;
        try {
          state.openNotes[track][data1].push_back({note, sequence});
        } catch (...) {
          note->open = 0;  // cannot wait for its note-off: keeps its default length
        }
        return;
      }
      [[fallthrough]];
    case kStatusNoteOff: {
      // A note-off ends every sounding note of its key, as it does in a synthesizer.
      auto& open = state.openNotes[track][data1];
      if (open.empty()) return;
      for (const ImportState::OpenNote& ended : open) {
        ended.note->endTick = tick == ended.note->tick ? tick + 1 : tick;
        ended.note->open = 0;
        ended.note->releaseVelocity = static_cast<uint8_t>(data2);  // 0 for a note-on of velocity 0
        RaiseEnd(state, ended.sequence, tick);
      }
      open.clear();
      return;
    }
    case kStatusKeyPressure: {
      CObjectEventKeyAfterTouch* e = song.AddKeyPressure(sequence);
      if (!e) return;
      e->tick = tick;
      e->note = data1;
      e->pressure = data2;
      e->mark = 0;
      break;
    }
    case kStatusControlChange: {
      CObjectEventControlChange* e = song.AddControlChange(sequence);
      if (!e) return;
      e->tick = tick;
      e->controller = data1;
      e->value = data2;
      e->mark = 0;
      e->indexEntry = nullptr;
      song.IndexControllerEvent(e, track);
      LowerStart(sequence, tick);
      if (tick == 0 && data1 == 10) state.panAtStart[track] = true;
      break;
    }
    case kStatusProgramChange: {
      CObjectEventProgramChange* e = song.AddProgramChange(sequence);
      if (!e) return;
      e->tick = tick;
      e->program = data1;
      e->mark = 0;
      e->indexEntry = nullptr;
      if (tick == 0) {
        state.lists.SetTrackProgram(track, 0, data1);
        state.programAtStart[track] = true;
      }
      song.IndexControllerEvent(e, track);
      LowerStart(sequence, tick);
      break;
    }
    case kStatusChannelPressure: {
      CObjectEventChannelPressure* e = song.AddChannelPressure(sequence);
      if (!e) return;
      e->tick = tick;
      e->pressure = data1;
      e->mark = 0;
      break;
    }
    case kStatusPitchBend: {
      CObjectEventPitchBend* e = song.AddPitchBend(sequence);
      if (!e) return;
      e->tick = tick;
      e->lsb = data1;
      e->msb = data2;
      e->mark = 0;
      break;
    }
    default: return;
  }
  RaiseEnd(state, sequence, tick);
}

void HandleMeta(ImportState& state, ChunkState& chunk, int type, const uint8_t* data, size_t length) {
  CSong& song = state.song;
  const int32_t tick = static_cast<int32_t>(chunk.tick);
  switch (type) {
    case kMetaTrackName: {
      const bool renames = (chunk.current != nullptr) && std::strncmp(chunk.current->name, "MIDI", 4) == 0;
      if (length == 0 || (chunk.nameTick >= 0 && !renames)) {
        // An empty name, or a further name of the chunk, is kept as it is.
        song.AddKeptMetaEvent(type, tick, data, static_cast<int>(length));
        break;
      }
      if (chunk.nameTick < 0) {
        chunk.nameBytes.assign(data, data + length);
        chunk.nameTick = tick;
        // A name after the chunk's first channel messages does not name their sequence (unless
        // it renames one named "MIDI…"): it is kept as it is.
        if (chunk.madeSequence && !renames && song.AddKeptMetaEvent(type, tick, data, static_cast<int>(length))) {
          chunk.keptName = song.lists.infoTextTail;
        }
      }
      CopyName(chunk.trackName, data, length);
      if (renames) CopyName(chunk.current->name, data, length);
      break;
    }
    case kMetaTempo:
      if (length >= 3) {
        const uint32_t microseconds = uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2];
        if (microseconds != 0u) {
          state.lists.SetExactTempo(tick, static_cast<int32_t>(microseconds));
        } else {
          state.lists.SetTempo(tick, 120);
        }
      }
      break;
    case kMetaTimeSignature:
      if (length >= 4) state.lists.SetTimeSignature(tick, data);  // refused when the song cannot count it
      break;
    case 0x2F:  // end of track: every chunk gets its own
      break;
    default:
      // Texts, copyright, lyrics, markers, cue points, key signatures, instrument names, SMPTE
      // offset, sequencer-specific events…: kept at their tick.
      if (length > static_cast<size_t>(INT32_MAX)) break;
      if ((type == kMetaText || type == kMetaCopyright) && !state.replacedText[type]) {
        state.replacedText[type] = true;
        song.SetInfoText(type, nullptr, 0);
      }
      song.AddKeptMetaEvent(type, tick, data, static_cast<int>(length));
      break;
  }
}

int DataBytesOf(int kind) { return kind == kStatusProgramChange || kind == kStatusChannelPressure ? 1 : 2; }

// Parses one chunk's events. Every read is bounded by the chunk: a truncated event, an
// over-long quantity or a tick past the last one ends the chunk.
void ParseEvents(ImportState& state, ChunkState& chunk, const uint8_t* body, size_t size) {
  size_t pos = 0;
  while (pos < size) {
    uint32_t delta = 0;
    if (!vlq::Read(body, size, &pos, &delta)) return;
    chunk.fileTick += delta;
    // Rounded to the nearest song tick. Bounded: the chunk ends once a tick passes kLastTick.
    chunk.tick = (chunk.fileTick * state.songDivision + state.fileDivision / 2) / state.fileDivision;
    // Room for the note's default length, and for the one tick a note closed at its own
    // tick gets.
    if (chunk.tick + (state.quarterOver24 > 0 ? state.quarterOver24 : 1) > kLastTick) return;
    if (pos >= size) return;
    const uint8_t b = body[pos++];

    if (b == kStatusMeta) {
      if (pos >= size) return;
      const int type = body[pos++];
      uint32_t length = 0;
      if (!vlq::Read(body, size, &pos, &length)) return;
      if (length > size - pos) return;
      HandleMeta(state, chunk, type, body + pos, length);
      pos += length;
      chunk.runningStatus = kStatusMeta;
      continue;
    }
    if (b == kStatusSysEx || b == kStatusSysExEnd) {  // system exclusive, or an escape: a length, then the bytes
      uint32_t length = 0;
      if (!vlq::Read(body, size, &pos, &length)) return;
      if (length > size - pos || length > static_cast<uint32_t>(INT32_MAX)) return;
      // On the output of the chunk's channel messages so far, else of the first track.
      const int target = state.song.importTargetTrack;
      const int track = target >= 0 ? target : (chunk.current ? chunk.current->track : 0);
      state.song.AddSysEx(track, static_cast<int32_t>(chunk.tick), b, body + pos, static_cast<int>(length));
      if (state.endTick < chunk.tick) state.endTick = chunk.tick;  // playback reaches it
      pos += length;
      chunk.runningStatus = 0;
      continue;
    }
    if (b > kStatusSysEx) {  // not allowed in a file: skipped through the next 0xF7
      const void* end = std::memchr(body + pos, kStatusSysExEnd, size - pos);
      if (!end) return;
      pos = static_cast<size_t>(static_cast<const uint8_t*>(end) - body) + 1;
      chunk.runningStatus = 0;
      continue;
    }

    int kind;
    int data1;
    CSequence* sequence;
    if (b >= kStatusNoteOff) {  // a status byte
      kind = b & 0xF0;
      const int needed = DataBytesOf(kind);
      if (size - pos < static_cast<size_t>(needed)) return;
      data1 = body[pos++];
      chunk.runningStatus = kind;
      chunk.channelStatus = kind;
      const int target = state.song.importTargetTrack;
      sequence = FindOrAddDestination(state, chunk, target >= 0 ? target : (b & 0x0F));
      chunk.current = sequence;
      chunk.madeSequence = chunk.madeSequence || sequence != nullptr;
      if (sequence && chunk.firstChannelTick < 0) chunk.firstChannelTick = chunk.tick;
    } else {
      // Common writers keep a channel's running status across meta and SysEx events; a data
      // byte where no channel status was ever in force is stray.
      const bool channelRunning = chunk.runningStatus >= kStatusNoteOff && chunk.runningStatus <= kStatusPitchBend;
      kind = channelRunning ? chunk.runningStatus : chunk.channelStatus;
      if (kind == 0) continue;
      data1 = b;
      if (DataBytesOf(kind) == 2 && pos >= size) return;
      sequence = chunk.current;
    }
    int data2 = 0;
    if (DataBytesOf(kind) == 2) data2 = body[pos++];
    // Data bytes are seven bits; one above 127 in a damaged file is taken as the nearest
    // value, not as its low bits (204 would become a soft 76).
    if (sequence)
      HandleChannelMessage(state, sequence, kind, std::min(data1, 127), std::min(data2, 127),
                           static_cast<int32_t>(chunk.tick));
  }
}

// A chunk that gave tracks their first sequence, and named them, names the tracks too (a
// track the user named keeps its name); but the one chunk of a format 0 file that plays on
// several channels is named after the song, not after each of them. A name that came after
// the chunk's first channel messages but at their time (after the settings at tick 0) names
// the tracks as well, and the export writes it in their chunks instead of keeping it apart.
void NameMadeTracks(ImportState& state, ChunkState& chunk) {
  if (chunk.trackName[0] == 0) return;
  int made[kTrackCount];
  int count = 0;
  for (int t = 0; t < kTrackCount; ++t) {
    if (state.destinationChunk[t] == chunk.index && state.newTrack[t] && state.destination[t]) made[count++] = t;
  }
  if (state.format == 0 && count > 1) return;
  const bool lateAtFirstTime = (chunk.keptName != nullptr) && chunk.nameTick == chunk.firstChannelTick;
  const std::string late(chunk.nameBytes.begin(), chunk.nameBytes.end());
  bool namedByLate = false;
  for (int i = 0; i < count; ++i) {
    const CSequence* sequence = state.destination[made[i]];
    if (!state.song.GetTrackName(made[i]).empty()) continue;
    if (std::strncmp(sequence->name, chunk.trackName, sizeof chunk.trackName) == 0) {
      ChangeTrackName(state.song, made[i], sequence->name);
    } else if (lateAtFirstTime && !late.empty()) {
      namedByLate = ChangeTrackName(state.song, made[i], late) || namedByLate;
    }
  }
  if (namedByLate) {
    ListUnlink(state.song.lists.infoTextHead, state.song.lists.infoTextTail, chunk.keptName);
    delete chunk.keptName;
    chunk.keptName = nullptr;
  }
}

void ParseChunk(ImportState& state, int index, const uint8_t* body, size_t size) {
  ChunkState chunk;
  chunk.index = index;
  ParseEvents(state, chunk, body, size);
  NameMadeTracks(state, chunk);
  // A chunk without channel messages (a conductor or words track) keeps its name as an event.
  if (!chunk.madeSequence && chunk.nameTick >= 0) {
    state.song.AddKeptMetaEvent(kMetaTrackName, chunk.nameTick, chunk.nameBytes.data(),
                                static_cast<int>(chunk.nameBytes.size()));
  }
}

// What a track starts with at tick 0 after an import into a new song (on a track the file
// played, its settings there or what a General MIDI start implies), recorded so that an export
// leaves it out as the file did.
void RecordImportedStart(CSong& song, int track, bool played) {
  CSong::ImportedStart& start = song.importedStart[track];
  start.played = played ? 1 : 0;
  for (const CObjectEvent* e = song.lists.trackEventHead[track]; e && e->tick == 0; e = e->next) {
    if (e->GetStatus() == kStatusProgramChange) {
      start.program = static_cast<int8_t>(static_cast<const CObjectEventProgramChange*>(e)->program);
    } else if (e->GetStatus() == kStatusControlChange) {
      const auto* change = static_cast<const CObjectEventControlChange*>(e);
      if (change->controller == 7) start.volume = static_cast<int8_t>(change->value);
      if (change->controller == 10) start.pan = static_cast<int8_t>(change->value);
    }
  }
}

// Notes never closed keep their default length; none stays waiting once the import is over
// (a later recording pass would otherwise close them).
void CloseOpenNotes(ImportState& state) {
  for (auto& track : state.openNotes) {
    for (auto& key : track) {
      for (const ImportState::OpenNote& open : key) open.note->open = 0;
      key.clear();
    }
  }
}

}  // namespace

bool ImportMidiBytes(CSong& song, const uint8_t* data, size_t size, const char* path, FileFailure* why) {
  if (!data && (size != 0u)) return Refuse(why, FileFailure::ReadError);
  ByteReader reader(data, size);
  char tag[4];
  uint32_t headerLength = 0;
  uint16_t format = 0;
  uint16_t trackCount = 0;
  uint16_t division = 0;
  if (!reader.ReadBytes(tag, 4) || std::memcmp(tag, "MThd", 4) != 0) return Refuse(why, FileFailure::NotMidiFile);
  if (!reader.ReadBe32(&headerLength)) return Refuse(why, FileFailure::TruncatedFile);
  if (headerLength < 6) return Refuse(why, FileFailure::NotMidiFile);
  if (!reader.ReadBe16(&format) || !reader.ReadBe16(&trackCount) || !reader.ReadBe16(&division))
    return Refuse(why, FileFailure::TruncatedFile);
  if (format > 1) return Refuse(why, FileFailure::UnsupportedMidiFormat);
  if (trackCount == 0 || division == 0) return Refuse(why, FileFailure::MidiFileWithoutTracks);
  // A longer header's further fields are not ours.
  if (!reader.Skip(headerLength - 6)) return Refuse(why, FileFailure::TruncatedFile);

  // The state is large (per track and key); keep it off the stack.
  std::unique_ptr<ImportState> holder(new (std::nothrow) ImportState(song));
  if (!holder) return Refuse(why, FileFailure::OutOfMemory);
  ImportState& state = *holder;
  // Into a song that already holds sequences the file's ticks are rescaled to the song's
  // division, so that what is there keeps its place in time; otherwise the file's becomes it.
  const bool intoExistingSong = song.lists.sequenceHead != nullptr;
  // A new song's text says what made it: a file without a text of its own does not get it.
  const bool madeWithText = !intoExistingSong && song.HasOnlyDefaultInfoTexts();
  if (!intoExistingSong) song.SetTicksPerQuarter(division);
  state.format = format;
  state.fileDivision = division;
  state.songDivision = intoExistingSong ? song.GetTicksPerQuarter() : division;
  song.SetImportPath(path ? path : "");
  state.fileName = AfterLastSeparator(song.GetImportPath());
  state.quarterOver24 = static_cast<int32_t>(state.songDivision / 24);

  bool ok = true;
  for (unsigned i = 0; i < trackCount;) {
    uint32_t length = 0;
    if (!reader.ReadBytes(tag, 4) || !reader.ReadBe32(&length) || length > reader.Remaining()) {
      ok = false;
      break;
    }
    if (std::memcmp(tag, "MTrk", 4) == 0) {  // chunks of other types are skipped
      ParseChunk(state, static_cast<int>(i) + 1, reader.Here(), length);
      ++i;
    }
    reader.Skip(length);
  }
  CloseOpenNotes(state);
  // Into a new song, the tracks' chunks are exported again in the order the file had them.
  if (!intoExistingSong) {
    int8_t order[kTrackCount];
    int n = 0;
    bool placed[kTrackCount] = {};
    for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) {
      if (s->track >= 0 && s->track < kTrackCount && !placed[s->track]) {
        placed[s->track] = true;
        order[n++] = static_cast<int8_t>(s->track);
      }
    }
    for (int t = 0; t < kTrackCount; ++t)
      if (!placed[t]) order[n++] = static_cast<int8_t>(t);
    std::memcpy(song.exportTrackOrder, order, sizeof order);
  }
  // A track the file plays without setting its program or pan at its start plays the program
  // and pan a General MIDI synthesizer starts with (piano, centre), not the new song's.
  for (int t = 0; t < kTrackCount; ++t) {
    if (!state.newTrack[t]) continue;
    if (!state.programAtStart[t]) state.lists.SetTrackProgram(t, 0, 0);
    if (!state.panAtStart[t]) state.lists.SetTrackController(10, t, 0, 64);
  }
  for (int t = 0; t < kTrackCount && !intoExistingSong; ++t) RecordImportedStart(song, t, state.newTrack[t]);
  if (madeWithText && !state.replacedText[kMetaText]) song.SetInfoText(kMetaText, nullptr, 0);
  if (ok) {
    const int32_t previousEnd = song.GetSongEnd();
    const int32_t end = static_cast<int32_t>(state.endTick);
    song.SetSongEnd(intoExistingSong && previousEnd > end ? previousEnd : end);
  }
  return ok || Refuse(why, FileFailure::TruncatedFile);
}

namespace {
// A Standard MIDI File starts with its header, or is one wrapped in a RIFF MIDI form.
FileFailure MidiFileHead(const uint8_t* head, size_t size) {
  if (size >= 4 && std::memcmp(head, "MThd", 4) == 0) return FileFailure::None;
  if (size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0)
    return FileFailure::None;
  return FileFailure::NotMidiFile;
}
}  // namespace

bool ImportMidiFile(CSong& song, const char* path, FileFailure* why) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytesOfKind(path, bytes, 12, MidiFileHead, why)) return false;
  size_t offset = 0;
  size_t length = bytes.size();
  FindRiffMidiData(bytes.data(), bytes.size(), &offset, &length);
  return ImportMidiBytes(song, bytes.data() + offset, length, path, why);
}
