/*
 * Turns songs and MIDI files into plain values that a test can compare. DescribeStoredContent
 * walks a song's linked lists and passes track and sequence events to DescribeEvent, so a mismatch
 * shows up as differing lines. ReadWithMido runs a Python script on a file and parses what it
 * prints into ReadEvent records; ask MidoAvailable first, because a failed run counts as a test
 * failure. The byte helpers load, patch and write whole files. The build must define
 * QUORLA_FILES_TEST_DATA and QUORLA_SMF_READ_SCRIPT as strings.
 */
#pragma once
// Helpers shared by the file tests: a scratch folder, whole-file bytes, a canonical text of
// a song's content, and the independent reader of Standard MIDI Files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/song.h"

namespace files_test {

// A folder of its own per test, removed afterwards.
class ScratchFolder {
public:
  ScratchFolder() {
    // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quorla-files-test.XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "/tmp";
  }
  ~ScratchFolder() {
    // With an error_code the call reports failure instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  // Lists the top level only, in whatever order the file system gives, so sort before comparing
  // several names.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    return names;
  }

private:
  std::string path_;
};

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string DataPath(const std::string& name) { return std::string(QUORLA_FILES_TEST_DATA) + "/" + name; }

inline std::unique_ptr<CSong> NewSong() {
  auto song = std::make_unique<CSong>();
  song->Reset();
  return song;
}

inline int32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  // The caller makes sure that at + 3 is inside the vector. Bytes E0 01 00 00 give 480 and FF FF
  // FF FF give -1. Widening to uint32_t first keeps a top byte of 0x80 or more from shifting into
  // the sign bit of an int.
  return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                              uint32_t(b[at + 3]) << 24);
}

inline void PutLe32At(std::vector<uint8_t>& b, size_t at, int32_t value) {
  // Shifting the unsigned copy gives the two's complement bytes of a negative value: -2 is stored
  // as FE FF FF FF.
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One channel event as text: "tick kind data..." (no channel: that is the track's).
inline std::string DescribeEvent(const CObjectEvent* e) {
  std::ostringstream s;
  s << e->tick << ' ';
  switch (e->GetStatus()) {
    case kStatusNote: {
      auto* n = static_cast<const CObjectEventNote*>(e);
      // int{} makes the stream print numbers; a one-byte integer would come out as a character.
      s << "note " << int{n->note} << ' ' << int{n->velocity} << " end " << n->endTick << " sel "
        << int{n->selected} << " open " << int{n->open};
      break;
    }
    case kStatusKeyPressure: {
      auto* k = static_cast<const CObjectEventKeyAfterTouch*>(e);
      s << "keypressure " << k->note << ' ' << k->pressure << " mark " << k->mark;
      break;
    }
    case kStatusControlChange: {
      auto* c = static_cast<const CObjectEventControlChange*>(e);
      s << "control " << c->controller << ' ' << c->value << " mark " << c->mark
        << (c->indexEntry ? " indexed" : "");
      break;
    }
    case kStatusProgramChange: {
      auto* p = static_cast<const CObjectEventProgramChange*>(e);
      s << "program " << p->program << " mark " << p->mark << (p->indexEntry ? " indexed" : "");
      break;
    }
    case kStatusChannelPressure: {
      auto* c = static_cast<const CObjectEventChannelPressure*>(e);
      s << "pressure " << c->pressure << " mark " << c->mark;
      break;
    }
    case kStatusPitchBend: {
      auto* p = static_cast<const CObjectEventPitchBend*>(e);
      s << "bend " << p->lsb << ' ' << p->msb << " mark " << p->mark;
      break;
    }
    default:
      // Other kinds show only their tick and status, so a difference in their data would not be
      // seen here.
      s << "status " << e->GetStatus();
  }
  return s.str();
}

// Everything the native file stores, as lines of text, so two songs compare with one EXPECT.
inline std::vector<std::string> DescribeStoredContent(const CSong& song) {
  std::vector<std::string> lines;
  std::ostringstream p;
  // The structs are compared as raw 32-bit words, with the count taken from sizeof, so a field
  // added later is covered without a change here.
  const int32_t* words = reinterpret_cast<const int32_t*>(&song.params);
  p << "params";
  for (size_t i = 0; i < sizeof song.params / 4; ++i) p << ' ' << words[i];
  const int32_t* metronome = reinterpret_cast<const int32_t*>(&song.metronome);
  p << " metronome";
  for (size_t i = 0; i < sizeof song.metronome / 4; ++i) p << ' ' << metronome[i];
  lines.push_back(p.str());
  for (int t = 0; t < kTrackCount; ++t) {
    lines.push_back("track " + std::to_string(t) + " channel " + std::to_string(song.tracks[t].channel) + " mute " +
                    std::to_string(song.tracks[t].mute));
  }
  for (const CObjectEvent* e = song.lists.tempoHead; e; e = e->next) {
    auto* t = static_cast<const CObjectMetaEventTempo*>(e);
    // The exact value is printed only when it is not zero, which keeps a tempo without one
    // distinct from a tempo that has it.
    lines.push_back("tempo " + std::to_string(e->tick) + ' ' + std::to_string(t->bpm) +
                    (t->ExactMicroseconds() ? " exact " + std::to_string(t->ExactMicroseconds()) : ""));
  }
  for (const CObjectEvent* e = song.lists.signatureHead; e; e = e->next) {
    auto* s = static_cast<const CObjectMetaEventTimeSignature*>(e);
    uint8_t b[4] = {};
    s->GetSignature(b);
    std::ostringstream line;
    line << "signature " << s->tick << " bar " << s->bar << ' ' << int(b[0]) << ' ' << int(b[1]) << ' ' << int(b[2])
         << ' ' << int(b[3]);
    lines.push_back(line.str());
  }
  for (int t = 0; t < kTrackCount; ++t) {
    for (const CObjectEvent* e = song.lists.trackEventHead[t]; e; e = e->next) {
      lines.push_back("trackevent " + std::to_string(t) + ' ' + DescribeEvent(e));
    }
  }
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) {
    std::ostringstream line;
    line << "sequence track " << s->track << ' ' << s->startTick << '-' << s->endTick << " sel " << s->selected
         << " take " << s->takeFlag << " name " << s->name;
    lines.push_back(line.str());
    // Events follow their own sequence's line, indented, so a note moved to another sequence
    // changes the result even if its text is the same.
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) lines.push_back("  " + DescribeEvent(e));
  }
  return lines;
}

inline std::string InfoText(const CSong& song, int kind) {
  char text[256];
  song.GetInfoText(kind, text);
  return text;
}

inline int CountSequences(const CSong& song) {
  int n = 0;
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) ++n;
  return n;
}

// Counts from the given event to the end of its list; null gives 0.
inline int CountEvents(const CObjectEvent* head) {
  int n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

// ---- The independent reader (Debian's python3-mido) --------------------------------

// One line of tests/files/smf_read.py.
struct ReadEvent {
  int chunk = 0;
  long tick = 0;
  std::string kind;  // "channel" or "meta"
  int status = 0;    // channel: 0x80..0xE0; meta: the meta type
  int channel = 0;
  int data1 = 0;
  int data2 = 0;
  // Stays empty when the line ends after the status.
  std::string hex;   // meta data
};

struct ReadFile {
  int format = -1;
  int tracks = 0;
  int division = 0;
  std::vector<ReadEvent> events;
};

inline bool MidoAvailable() {
  // A missing interpreter and a missing module both give a nonzero status, so either one answers
  // false.
  return std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") == 0;
}

// Runs the reader; format stays -1 when it failed.
inline ReadFile ReadWithMido(const std::string& path) {
  ReadFile result;
  // The quotes keep a path with spaces in one piece, and 2>&1 brings the script's error text into
  // the output for the failure message.
  const std::string command = "/usr/bin/python3 " + std::string(QUORLA_SMF_READ_SCRIPT) + " '" + path + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // The pipe is read to its end before this, since a script with much to print would otherwise
  // block on a full pipe.
  if (pclose(pipe) != 0) {
    ADD_FAILURE() << "mido could not read " << path << ":\n" << output;
    return result;
  }
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "header") {
      words >> result.format >> result.tracks >> result.division;
      continue;
    }
    ReadEvent e;
    // Every line but the header must start with a chunk number; stoi throws on anything else.
    e.chunk = std::stoi(first);
    words >> e.tick >> e.kind;
    if (e.kind == "channel") {
      // Numbers are read as decimal: "0 480 channel 128 0 60 64" is chunk 0, tick 480, status 0x80
      // on channel 0, with data 60 and 64.
      words >> e.status >> e.channel >> e.data1 >> e.data2;
    } else if (e.kind == "meta") {
      words >> e.status >> e.hex;
    }
    result.events.push_back(e);
  }
  return result;
}

}  // namespace files_test
