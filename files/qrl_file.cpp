#include "files/qrl_file.h"

#include <cstdio>
#include <cstdlib>
#include <stdio_ext.h>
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

int WriteWord(std::FILE* file, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return std::fwrite(bytes, 1, 4, file) == 4;
}

int WriteWords(std::FILE* file, const int32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    if (!WriteWord(file, words[i])) return 0;
  }
  return 1;
}

template <class Event>
int32_t CountList(const Event* head) {
  int32_t n = 0;
  for (const CObjectEvent* e = head; e; e = e->next) ++n;
  return n;
}

// A count word, then each event's own record.
int WriteEventList(std::FILE* file, const CObjectEvent* head) {
  if (!WriteWord(file, CountList(head))) return 0;
  for (const CObjectEvent* e = head; e; e = e->next) {
    if (!e->WriteToFile(file)) return 0;
  }
  return 1;
}

int WriteSequenceHeader(std::FILE* file, const CSequence& s) {
  const int32_t words[5] = {s.track, s.startTick, s.endTick, s.selected, s.takeFlag};
  if (!WriteWords(file, words, 5)) return 0;
  // Zero-padded after the terminator, whatever the buffer held there.
  char name[sizeof s.name] = {};
  const size_t length = strnlen(s.name, sizeof s.name - 1);
  std::memcpy(name, s.name, length);
  return std::fwrite(name, 1, sizeof name, file) == sizeof name;
}

int WriteSong(std::FILE* file, const CSong& song) {
  const SongLists& lists = song.lists;
  if (std::fwrite(kSongFileMagic, 1, 8, file) != 8 || !WriteWord(file, kSongFileVersion)) return 0;
  if (!WriteWords(file, reinterpret_cast<const int32_t*>(&song.params), sizeof song.params / 4)) return 0;
  if (!WriteWords(file, reinterpret_cast<const int32_t*>(&song.metronome), sizeof song.metronome / 4)) return 0;
  for (const TrackInfo& track : song.tracks) {
    if (!WriteWord(file, track.channel) || !WriteWord(file, track.mute)) return 0;
  }
  if (!WriteEventList(file, lists.tempoHead) || !WriteEventList(file, lists.signatureHead)) return 0;
  for (int t = 0; t < kTrackCount; ++t) {
    if (!WriteEventList(file, lists.trackEventHead[t])) return 0;
  }
  int32_t sequences = 0;
  for (const CSequence* s = lists.sequenceHead; s; s = s->next) ++sequences;
  if (!WriteWord(file, sequences)) return 0;
  for (const CSequence* s = lists.sequenceHead; s; s = s->next) {
    if (!WriteSequenceHeader(file, *s) || !WriteEventList(file, s->firstEvent)) return 0;
  }
  size_t kinds = 0;
  const QrlChunkKind* kind = QrlChunkKinds(&kinds);
  std::vector<uint8_t> addition;
  if (!BuildQrlAddition(song, kind, kinds, addition)) return 0;
  return addition.empty() || std::fwrite(addition.data(), 1, addition.size(), file) == addition.size();
}

// ---- Load --------------------------------------------------------------------------

int IsDataByte(int32_t value) { return value >= 0 && value <= 127; }
int IsChannel(int32_t value) { return value >= 0 && value < 16; }
int32_t AsFlag(int32_t value) { return value != 0; }
int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// Checks the parameter block read from a file and brings the view values into the ranges the
// song keeps them in. Answers 0 for values that would be used as an index or a divisor.
int AcceptParameters(SongParameters& p) {
  // The resolution divides and multiplies everywhere; a file division is 16 bits.
  if (p.ticksPerQuarter <= 0 || p.ticksPerQuarter > 0xFFFF) return 0;
  if (p.zoom <= 0 || p.trackHeight <= 0) return 0;
  if (p.trackCount != kTrackCount) return 0;
  if (p.selectedTrack < -1 || p.selectedTrack >= kTrackCount) return 0;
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
  return 1;
}

int AcceptMetronome(MetronomeSettings& m) {
  if (!IsDataByte(m.barNote) || !IsDataByte(m.beatNote) || !IsDataByte(m.barVelocity) ||
      !IsDataByte(m.beatVelocity) || !IsChannel(m.barChannel) || !IsChannel(m.beatChannel)) {
    return 0;
  }
  m.barClickOn = AsFlag(m.barClickOn);
  m.beatClickOn = AsFlag(m.beatClickOn);
  return 1;
}

// Reads a count and answers 0 when the rest of the file cannot hold that many records of
// at least `recordBytes` each, so a damaged count never drives a long loop.
int ReadCount(ByteReader& in, size_t recordBytes, int32_t* count) {
  if (!in.ReadLe32(count) || *count < 0) return 0;
  return static_cast<size_t>(*count) <= in.Remaining() / recordBytes;
}

int ReadWords(ByteReader& in, int32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    if (!in.ReadLe32(&words[i])) return 0;
  }
  return 1;
}

int LoadTempos(ByteReader& in, SongListAppender& song) {
  int32_t count = 0;
  if (!ReadCount(in, 8, &count)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t w[2];
    if (!ReadWords(in, w, 2) || !song.SetTempo(w[0], w[1])) return 0;
  }
  return 1;
}

int LoadSignatures(ByteReader& in, SongListAppender& song) {
  int32_t count = 0;
  if (!ReadCount(in, 8, &count)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t tick = 0;
    uint8_t bytes[4];
    if (!in.ReadLe32(&tick) || !in.ReadBytes(bytes, 4)) return 0;
    // Refused (numerator 0, a denominator beyond a 64th) means a damaged file.
    if (!song.SetTimeSignature(tick, bytes)) return 0;
  }
  return 1;
}

int LoadTrackEvents(ByteReader& in, SongListAppender& song, int track) {
  int32_t count = 0;
  if (!ReadCount(in, 16, &count)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t w[2];
    if (!ReadWords(in, w, 2)) return 0;
    if (w[0] == kStatusControlChange) {
      int32_t data[3];  // controller, value, mark
      if (!ReadWords(in, data, 3) || !IsDataByte(data[0]) || !IsDataByte(data[1])) return 0;
      if (!song.SetTrackController(data[0], track, w[1], data[1])) return 0;
    } else if (w[0] == kStatusProgramChange) {
      int32_t data[2];  // program, mark
      if (!ReadWords(in, data, 2) || !IsDataByte(data[0])) return 0;
      if (!song.SetTrackProgram(track, w[1], data[0])) return 0;
    } else {
      return 0;  // only control and program changes belong to a track
    }
  }
  return 1;
}

// One event record after its status word; answers 0 for a damaged record.
int LoadSequenceEvent(ByteReader& in, CSong& song, CSequence* sequence, int32_t status) {
  int32_t w[5];
  switch (status) {
    case kStatusNote: {  // tick, note, velocity, end tick, selected
      if (!ReadWords(in, w, 5) || !IsDataByte(w[1]) || !IsDataByte(w[2])) return 0;
      CObjectEventNote* e = song.AddNote(sequence);
      if (!e) return 0;
      e->tick = w[0];
      e->note = w[1];
      e->velocity = w[2];
      e->endTick = w[3];
      e->selected = AsFlag(w[4]);
      return 1;
    }
    case kStatusKeyPressure: {  // tick, note, pressure, mark
      if (!ReadWords(in, w, 4) || !IsDataByte(w[1]) || !IsDataByte(w[2])) return 0;
      CObjectEventKeyAfterTouch* e = song.AddKeyPressure(sequence);
      if (!e) return 0;
      e->tick = w[0];
      e->note = w[1];
      e->pressure = w[2];
      e->mark = w[3];
      return 1;
    }
    case kStatusControlChange: {  // tick, controller, value, mark
      if (!ReadWords(in, w, 4) || !IsDataByte(w[1]) || !IsDataByte(w[2])) return 0;
      CObjectEventControlChange* e = song.AddControlChange(sequence);
      if (!e) return 0;
      e->tick = w[0];
      e->controller = w[1];
      e->value = w[2];
      e->mark = w[3];
      return song.IndexControllerEvent(e, sequence->track);
    }
    case kStatusProgramChange: {  // tick, program, mark
      if (!ReadWords(in, w, 3) || !IsDataByte(w[1])) return 0;
      CObjectEventProgramChange* e = song.AddProgramChange(sequence);
      if (!e) return 0;
      e->tick = w[0];
      e->program = w[1];
      e->mark = w[2];
      return song.IndexControllerEvent(e, sequence->track);
    }
    case kStatusChannelPressure: {  // tick, pressure, mark
      if (!ReadWords(in, w, 3) || !IsDataByte(w[1])) return 0;
      CObjectEventChannelPressure* e = song.AddChannelPressure(sequence);
      if (!e) return 0;
      e->tick = w[0];
      e->pressure = w[1];
      e->mark = w[2];
      return 1;
    }
    case kStatusPitchBend: {  // tick, lsb, msb, mark
      if (!ReadWords(in, w, 4) || !IsDataByte(w[1]) || !IsDataByte(w[2])) return 0;
      CObjectEventPitchBend* e = song.AddPitchBend(sequence);
      if (!e) return 0;
      e->tick = w[0];
      e->lsb = w[1];
      e->msb = w[2];
      e->mark = w[3];
      return 1;
    }
    default:
      return 1;  // an unknown status is a lone word: skipped
  }
}

int LoadSequences(ByteReader& in, CSong& song) {
  int32_t count = 0;
  if (!ReadCount(in, sizeof(SequenceHeader) + 4, &count)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    SequenceHeader header;
    int32_t w[5];
    if (!ReadWords(in, w, 5) || !in.ReadBytes(header.name, sizeof header.name)) return 0;
    if (w[0] < 0 || w[0] >= kTrackCount) return 0;
    header.track = w[0];
    header.startTick = w[1];
    header.endTick = w[2];
    header.selected = AsFlag(w[3]);
    header.takeFlag = AsFlag(w[4]);
    header.name[sizeof header.name - 1] = '\0';
    CSequence* sequence = song.AddSequence(header);
    if (!sequence) return 0;
    int32_t events = 0;
    if (!ReadCount(in, 4, &events)) return 0;  // an unknown status takes one word
    for (int32_t e = 0; e < events; ++e) {
      int32_t status = 0;
      if (!in.ReadLe32(&status) || !LoadSequenceEvent(in, song, sequence, status)) return 0;
    }
  }
  return 1;
}

// Everything after the version word; 0 means the song must be cleared.
int LoadContent(ByteReader& in, CSong& song) {
  SongParameters params{};
  MetronomeSettings metronome{};
  if (!ReadWords(in, reinterpret_cast<int32_t*>(&params), sizeof params / 4)) return 0;
  if (!ReadWords(in, reinterpret_cast<int32_t*>(&metronome), sizeof metronome / 4)) return 0;
  if (!AcceptParameters(params) || !AcceptMetronome(metronome)) return 0;
  TrackInfo tracks[kTrackCount];
  for (TrackInfo& track : tracks) {
    if (!in.ReadLe32(&track.channel) || !in.ReadLe32(&track.mute) || !IsChannel(track.channel)) return 0;
    track.mute = AsFlag(track.mute);
  }
  song.params = params;
  song.metronome = metronome;
  for (int t = 0; t < kTrackCount; ++t) song.tracks[t] = tracks[t];
  {
    SongListAppender lists(song);  // a saved file lists every item in order
    if (!LoadTempos(in, lists) || !LoadSignatures(in, lists)) return 0;
    for (int t = 0; t < kTrackCount; ++t) {
      if (!LoadTrackEvents(in, lists, t)) return 0;
    }
  }
  if (!LoadSequences(in, song)) return 0;
  size_t kinds = 0;
  const QrlChunkKind* kind = QrlChunkKinds(&kinds);
  return LoadQrlAddition(song, in, kind, kinds);
}

}  // namespace

int Save(CSong& song, const char* path, FileFailure* why) {
  if (!path || !*path) return Refuse(why, FileFailure::FileMissing);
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
  return 1;
}

int SaveSongBytes(const CSong& song, std::vector<uint8_t>& bytes) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  if (!memory) return 0;
  int ok = WriteSong(memory, song);
  ok = (std::fclose(memory) == 0) && ok;
  if (ok) bytes.assign(buffer, buffer + size);
  std::free(buffer);
  return ok;
}

int LoadSongBytes(CSong& song, const uint8_t* data, size_t size, const char* path, FileFailure* why) {
  if (!data && size) return Refuse(why, FileFailure::ReadError);
  ByteReader in(data, size);
  char magic[8];
  int32_t version = 0;
  if (!in.ReadBytes(magic, 8) || std::memcmp(magic, kSongFileMagic, 8) != 0) return Refuse(why, FileFailure::NotSongFile);
  if (!in.ReadLe32(&version)) return Refuse(why, FileFailure::TruncatedFile);
  if (version != kSongFileVersion) return Refuse(why, FileFailure::UnsupportedVersion);
  if (!LoadContent(in, song)) {
    song.Clear();
    // Running out of bytes is the likeliest damage; a value out of range is the other.
    return Refuse(why, in.Remaining() < 4 ? FileFailure::TruncatedFile : FileFailure::DamagedFile);
  }
  song.SetFilePath(path);
  return 1;
}

namespace {
FileFailure SongFileHead(const uint8_t* head, size_t size) {
  return size >= 8 && std::memcmp(head, kSongFileMagic, 8) == 0 ? FileFailure::None : FileFailure::NotSongFile;
}
}  // namespace

int Load(CSong& song, const char* path, FileFailure* why) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytesOfKind(path, bytes, 8, SongFileHead, why)) return 0;
  return LoadSongBytes(song, bytes.data(), bytes.size(), path, why);
}
