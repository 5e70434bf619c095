#include "files/qrl_file.h"

#include <stdio_ext.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files/byte_reader.h"
#include "files/file_bytes.h"
#include "files/qrl_addition.h"
#include "files/song_list_appender.h"
#include "model/song.h"

namespace {

// ---- Save --------------------------------------------------------------------------

bool WriteWord(std::FILE* file, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return std::fwrite(bytes, 1, 4, file) == 4;
}

bool WriteWords(std::FILE* file, const int32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    if (!WriteWord(file, words[i])) return false;
  }
  return true;
}

// Takes any head that converts to a const CObjectEvent pointer and walks the links through that
// base. A null head counts as 0.
template <class Event>
int32_t CountList(const Event* head) {
  int32_t n = 0;
  for (const CObjectEvent* e = head; e; e = e->next) ++n;
  return n;
}

// A count word, then each event's own record.
bool WriteEventList(std::FILE* file, const CObjectEvent* head) {
  if (!WriteWord(file, CountList(head))) return false;
  for (const CObjectEvent* e = head; e; e = e->next) {
    if (!e->WriteToFile(file)) return false;
  }
  return true;
}

bool WriteSequenceHeader(std::FILE* file, const CSequence& s) {
  const int32_t words[5] = {s.track, s.startTick, s.endTick, s.selected, s.takeFlag};
  if (!WriteWords(file, words, 5)) return false;
  // Zero-padded after the terminator, whatever the buffer held there.
  char name[sizeof s.name] = {};
  const size_t length = strnlen(s.name, sizeof s.name - 1);
  std::memcpy(name, s.name, length);
  return std::fwrite(name, 1, sizeof name, file) == sizeof name;
}

bool WriteSong(std::FILE* file, const CSong& song) {
  const SongLists& lists = song.lists;
  if (std::fwrite(kSongFileMagic, 1, 8, file) != 8 || !WriteWord(file, kSongFileVersion)) return false;
  if (!WriteWords(file, reinterpret_cast<const int32_t*>(&song.params), sizeof song.params / 4)) return false;
  if (!WriteWords(file, reinterpret_cast<const int32_t*>(&song.metronome), sizeof song.metronome / 4)) return false;
  for (const TrackInfo& track : song.tracks) {
    if (!WriteWord(file, track.channel) || !WriteWord(file, track.mute)) return false;
  }
  if (!WriteEventList(file, lists.tempoHead) || !WriteEventList(file, lists.signatureHead)) return false;
  for (int t = 0; t < kTrackCount; ++t) {
    if (!WriteEventList(file, lists.trackEventHead[t])) return false;
  }
  int32_t sequences = 0;
  for (const CSequence* s = lists.sequenceHead; s; s = s->next) ++sequences;
  if (!WriteWord(file, sequences)) return false;
  for (const CSequence* s = lists.sequenceHead; s; s = s->next) {
    if (!WriteSequenceHeader(file, *s) || !WriteEventList(file, s->firstEvent)) return false;
  }
  size_t kinds = 0;
  const QrlChunkKind* kind = QrlChunkKinds(&kinds);
  std::vector<uint8_t> addition;
  if (!BuildQrlAddition(song, kind, kinds, addition)) return false;
  return addition.empty() || std::fwrite(addition.data(), 1, addition.size(), file) == addition.size();
}

// ---- Load --------------------------------------------------------------------------

bool IsDataByte(int32_t value) { return value >= 0 && value <= 127; }
bool IsChannel(int32_t value) { return value >= 0 && value < 16; }
int32_t AsFlag(int32_t value) { return static_cast<int32_t>(value != 0); }
int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// Checks the parameter block read from a file and brings the view values into the ranges the
// song keeps them in. Answers 0 for values that would be used as an index or a divisor.
bool AcceptParameters(SongParameters& p) {
  // The resolution divides and multiplies everywhere; a file division is 16 bits.
  if (p.ticksPerQuarter <= 0 || p.ticksPerQuarter > 0xFFFF) return false;
  if (p.zoom <= 0 || p.trackHeight <= 0) return false;
  if (p.trackCount != kTrackCount) return false;
  if (p.selectedTrack < -1 || p.selectedTrack >= kTrackCount) return false;
  p.zoom = Clamp(p.zoom, 1, 25);
  p.trackHeight = Clamp(p.trackHeight, 20, 100);
  if (p.scrollX > 0) p.scrollX = 0;
  if (p.scrollY > 0) p.scrollY = 0;
  p.noteGrid = Clamp(p.noteGrid, 0, 6);
  for (int t = 0; t < kTrackCount; ++t) {
    p.trackVolume[t] = Clamp(p.trackVolume[t], 0, 127);
    p.trackBalance[t] = Clamp(p.trackBalance[t], 0, 127);
    p.trackBalanceOn[t] = AsFlag(p.trackBalanceOn[t]);
  }
  p.transportOption = AsFlag(p.transportOption);
  p.metronomeOn = AsFlag(p.metronomeOn);
  p.gridVisible = AsFlag(p.gridVisible);
  p.whiteBackground = AsFlag(p.whiteBackground);
  p.childrenMaximized = AsFlag(p.childrenMaximized);
  p.includeInfo = AsFlag(p.includeInfo);
  return true;
}

bool AcceptMetronome(MetronomeSettings& m) {
  if (!IsDataByte(m.barNote) || !IsDataByte(m.beatNote) || !IsDataByte(m.barVelocity) || !IsDataByte(m.beatVelocity) ||
      !IsChannel(m.barChannel) || !IsChannel(m.beatChannel)) {
    return false;
  }
  m.barClickOn = AsFlag(m.barClickOn);
  m.beatClickOn = AsFlag(m.beatClickOn);
  return true;
}

// Reads a count and answers 0 when the rest of the file cannot hold that many records of
// at least `recordBytes` each, so a damaged count never drives a long loop.
bool ReadCount(ByteReader& in, size_t recordBytes, int32_t* count) {
  if (!in.ReadLe32(count) || *count < 0) return false;
  return static_cast<size_t>(*count) <= in.Remaining() / recordBytes;
}

bool ReadWords(ByteReader& in, int32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    if (!in.ReadLe32(&words[i])) return false;
  }
  return true;
}

bool LoadTempos(ByteReader& in, SongListAppender& song) {
  int32_t count = 0;
  if (!ReadCount(in, 8, &count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t w[2];
    if (!ReadWords(in, w, 2) || !song.SetTempo(w[0], w[1])) return false;
  }
  return true;
}

bool LoadSignatures(ByteReader& in, SongListAppender& song) {
  int32_t count = 0;
  if (!ReadCount(in, 8, &count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t tick = 0;
    uint8_t bytes[4];
    if (!in.ReadLe32(&tick) || !in.ReadBytes(bytes, 4)) return false;
    // Refused (numerator 0, a denominator beyond a 64th) means a damaged file.
    if (!song.SetTimeSignature(tick, bytes)) return false;
  }
  return true;
}

bool LoadTrackEvents(ByteReader& in, SongListAppender& song, int track) {
  int32_t count = 0;
  if (!ReadCount(in, 16, &count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t w[2];
    if (!ReadWords(in, w, 2)) return false;
    if (w[0] == kStatusControlChange) {
      int32_t data[3];  // controller, value, mark
      if (!ReadWords(in, data, 3) || !IsDataByte(data[0]) || !IsDataByte(data[1])) return false;
      if (!song.SetTrackController(data[0], track, w[1], data[1])) return false;
    } else if (w[0] == kStatusProgramChange) {
      int32_t data[2];  // program, mark
      if (!ReadWords(in, data, 2) || !IsDataByte(data[0])) return false;
      if (!song.SetTrackProgram(track, w[1], data[0])) return false;
    } else {
      return false;  // only control and program changes belong to a track
    }
  }
  return true;
}

// One event record after its status word; answers 0 for a damaged record.
bool LoadSequenceEvent(ByteReader& in, CSong& song, CSequence* sequence, int32_t status) {
  int32_t w[5];
  switch (status) {
    case kStatusNote: {  // tick, note, velocity, end tick, selected
      if (!ReadWords(in, w, 5) || !IsDataByte(w[1]) || !IsDataByte(w[2])) return false;
      CObjectEventNote* e = song.AddNote(sequence);
      if (!e) return false;
      e->tick = w[0];
      e->note = w[1];
      e->velocity = w[2];
      e->endTick = w[3];
      e->selected = AsFlag(w[4]);
      return true;
    }
    case kStatusKeyPressure: {  // tick, note, pressure, mark
      if (!ReadWords(in, w, 4) || !IsDataByte(w[1]) || !IsDataByte(w[2])) return false;
      CObjectEventKeyAfterTouch* e = song.AddKeyPressure(sequence);
      if (!e) return false;
      e->tick = w[0];
      e->note = w[1];
      e->pressure = w[2];
      e->mark = w[3];
      return true;
    }
    case kStatusControlChange: {  // tick, controller, value, mark
      if (!ReadWords(in, w, 4) || !IsDataByte(w[1]) || !IsDataByte(w[2])) return false;
      CObjectEventControlChange* e = song.AddControlChange(sequence);
      if (!e) return false;
      e->tick = w[0];
      e->controller = w[1];
      e->value = w[2];
      e->mark = w[3];
      return song.IndexControllerEvent(e, sequence->track);
    }
    case kStatusProgramChange: {  // tick, program, mark
      if (!ReadWords(in, w, 3) || !IsDataByte(w[1])) return false;
      CObjectEventProgramChange* e = song.AddProgramChange(sequence);
      if (!e) return false;
      e->tick = w[0];
      e->program = w[1];
      e->mark = w[2];
      return song.IndexControllerEvent(e, sequence->track);
    }
    case kStatusChannelPressure: {  // tick, pressure, mark
      if (!ReadWords(in, w, 3) || !IsDataByte(w[1])) return false;
      CObjectEventChannelPressure* e = song.AddChannelPressure(sequence);
      if (!e) return false;
      e->tick = w[0];
      e->pressure = w[1];
      e->mark = w[2];
      return true;
    }
    case kStatusPitchBend: {  // tick, lsb, msb, mark
      if (!ReadWords(in, w, 4) || !IsDataByte(w[1]) || !IsDataByte(w[2])) return false;
      CObjectEventPitchBend* e = song.AddPitchBend(sequence);
      if (!e) return false;
      e->tick = w[0];
      e->lsb = w[1];
      e->msb = w[2];
      e->mark = w[3];
      return true;
    }
    default: return true;  // an unknown status is a lone word: skipped
  }
}

bool LoadSequences(ByteReader& in, CSong& song) {
  int32_t count = 0;
  if (!ReadCount(in, sizeof(SequenceHeader) + 4, &count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    SequenceHeader header;
    int32_t w[5];
    if (!ReadWords(in, w, 5) || !in.ReadBytes(header.name, sizeof header.name)) return false;
    if (w[0] < 0 || w[0] >= kTrackCount) return false;
    header.track = w[0];
    header.startTick = w[1];
    header.endTick = w[2];
    header.selected = AsFlag(w[3]);
    header.takeFlag = AsFlag(w[4]);
    header.name[sizeof header.name - 1] = '\0';
    CSequence* sequence = song.AddSequence(header);
    if (!sequence) return false;
    int32_t events = 0;
    if (!ReadCount(in, 4, &events)) return false;  // an unknown status takes one word
    for (int32_t e = 0; e < events; ++e) {
      int32_t status = 0;
      if (!in.ReadLe32(&status) || !LoadSequenceEvent(in, song, sequence, status)) return false;
    }
  }
  return true;
}

// Everything after the version word; 0 means the song must be cleared.
bool LoadContent(ByteReader& in, CSong& song) {
  SongParameters params{};
  MetronomeSettings metronome{};
  if (!ReadWords(in, reinterpret_cast<int32_t*>(&params), sizeof params / 4)) return false;
  if (!ReadWords(in, reinterpret_cast<int32_t*>(&metronome), sizeof metronome / 4)) return false;
  if (!AcceptParameters(params) || !AcceptMetronome(metronome)) return false;
  TrackInfo tracks[kTrackCount];
  for (TrackInfo& track : tracks) {
    if (!in.ReadLe32(&track.channel) || !in.ReadLe32(&track.mute) || !IsChannel(track.channel)) return false;
    track.mute = AsFlag(track.mute);
  }
  song.params = params;
  song.metronome = metronome;
  for (int t = 0; t < kTrackCount; ++t) song.tracks[t] = tracks[t];
  {
    SongListAppender lists(song);  // a saved file lists every item in order
    if (!LoadTempos(in, lists) || !LoadSignatures(in, lists)) return false;
    for (int t = 0; t < kTrackCount; ++t) {
      if (!LoadTrackEvents(in, lists, t)) return false;
    }
  }
  if (!LoadSequences(in, song)) return false;
  size_t kinds = 0;
  const QrlChunkKind* kind = QrlChunkKinds(&kinds);
  return LoadQrlAddition(song, in, kind, kinds);
}

}  // namespace

bool Save(CSong& song, const char* path, FileFailure* why) {
  if (!path || (*path == 0)) return Refuse(why, FileFailure::FileMissing);
  constexpr size_t kBufferBytes = 1 << 16;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferBytes]);  // outlives the stream
  ReplacingFileWriter writer;
  if (!writer.Open(path)) return Refuse(why, writer.Failure());
  if (buffer) std::setvbuf(writer.File(), buffer.get(), _IOFBF, kBufferBytes);
  // Only this call writes to the stream: each event's many small writes need no lock.
  __fsetlocking(writer.File(), FSETLOCKING_BYCALLER);
  if (!WriteSong(writer.File(), song) || !writer.Commit()) return Refuse(why, writer.Failure());
  song.SetFilePath(path);
  song.SetModified(0);
  return true;
}

// The memory stream of SaveSongBytes: appends to a byte vector.
static ssize_t AppendToBytes(void* cookie, const char* data, size_t size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(cookie);
  const auto* from = reinterpret_cast<const uint8_t*>(data);  // same type: one block copy
  try {
    bytes->insert(bytes->end(), from, from + size);
  } catch (...) {
    return 0;  // the stream's error flag is set; the snapshot fails
  }
  return static_cast<ssize_t>(size);
}

bool SaveSongBytes(const CSong& song, std::vector<uint8_t>& bytes) {
  // Straight into the caller's vector, whose capacity a caller taking snapshot after snapshot
  // keeps: no growing copies and no fresh pages for a song of many megabytes.
  bytes.clear();
  const cookie_io_functions_t functions{nullptr, &AppendToBytes, nullptr, nullptr};
  std::FILE* memory = ::fopencookie(&bytes, "wb", functions);
  if (!memory) return false;
  constexpr size_t kBufferBytes = 1 << 16;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferBytes]);  // outlives the stream
  if (buffer) std::setvbuf(memory, buffer.get(), _IOFBF, kBufferBytes);
  // Only this call writes to the stream: each event's many small writes need no lock.
  __fsetlocking(memory, FSETLOCKING_BYCALLER);
  bool ok = WriteSong(memory, song);
  ok = (std::fclose(memory) == 0) && ok;
  if (!ok) bytes.clear();
  return ok;
}

bool LoadSongBytes(CSong& song, const uint8_t* data, size_t size, const char* path, FileFailure* why) {
  if (!data && (size != 0u)) return Refuse(why, FileFailure::ReadError);
  ByteReader in(data, size);
  char magic[8];
  int32_t version = 0;
  if (!in.ReadBytes(magic, 8) || std::memcmp(magic, kSongFileMagic, 8) != 0)
    return Refuse(why, FileFailure::NotSongFile);
  if (!in.ReadLe32(&version)) return Refuse(why, FileFailure::TruncatedFile);
  if (version != kSongFileVersion) return Refuse(why, FileFailure::UnsupportedVersion);
  if (!LoadContent(in, song)) {
    song.Clear();
    // Running out of bytes is the likeliest damage; a value out of range is the other.
    return Refuse(why, in.Remaining() < 4 ? FileFailure::TruncatedFile : FileFailure::DamagedFile);
  }
  song.SetFilePath(path);
  return true;
}

namespace {
FileFailure SongFileHead(const uint8_t* head, size_t size) {
  return size >= 8 && std::memcmp(head, kSongFileMagic, 8) == 0 ? FileFailure::None : FileFailure::NotSongFile;
}
}  // namespace

bool Load(CSong& song, const char* path, FileFailure* why) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytesOfKind(path, bytes, 8, SongFileHead, why)) return false;
  return LoadSongBytes(song, bytes.data(), bytes.size(), path, why);
}
