/*
 * Exports songs as Standard MIDI Files and checks the result as raw bytes, through the events mido
 * reads, or by importing it again. Expected and read events become text lines through the same
 * helpers and are sorted, so these comparisons say nothing about order; ExpectWellOrdered checks
 * that on its own. BuildMixedSong supplies the song for three tests, and SharedChunk, Track0,
 * Track1 and Track3 state what its export must hold, so a change to the song needs the matching
 * change there. Tests that need mido are skipped where it is not installed.
 */
#include "files/smf_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "files/smf_import.h"
#include "files_test_support.h"

using namespace files_test;

namespace {

CSequence* AddNamedSequence(CSong& song, int track, const char* name) {
  SequenceHeader header;
  header.track = track;
  header.endTick = 1920;
  // strcpy does not look at the size of the target: the name and its ending zero must fit in
  // header.name.
  std::strcpy(header.name, name);
  return song.AddSequence(header);
}

// The note joins the sequence before its tick is set, so the list keeps the order of the calls,
// not that of time. BuildMixedSong uses this to give the export notes out of order.
CObjectEventNote* AddNote(CSong& song, CSequence* s, int tick, int end, int key, int velocity) {
  CObjectEventNote* n = song.AddNote(s);
  n->tick = tick;
  n->endTick = end;
  n->note = key;
  n->velocity = velocity;
  return n;
}

void AddControl(CSong& song, CSequence* s, int tick, int controller, int value) {
  CObjectEventControlChange* c = song.AddControlChange(s);
  c->tick = tick;
  c->controller = controller;
  c->value = value;
  // The controller index is a step of its own, taken once the event's tick, controller and value
  // are filled in.
  song.IndexControllerEvent(c, s->track);
}

// Two lower-case digits a byte, as in the dump lines. The unsigned char matters: 0xE9 must give
// the indexes 14 and 9, "e9", where a signed char would give a negative index. An empty text
// becomes "-", so that the line still has a last word.
std::string Hex(const std::string& text) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out.empty() ? "-" : out;
}

// A message with a single data byte leaves d2 at -1. The status is written in decimal: program 4
// on channel 3 at tick 0 reads "0 ch 192 3 4 -1".
std::string Channel(long tick, int status, int channel, int d1, int d2 = -1) {
  return std::to_string(tick) + " ch " + std::to_string(status) + " " + std::to_string(channel) + " " +
         std::to_string(d1) + " " + std::to_string(d2);
}
std::string Meta(long tick, int type, const std::string& hex) {
  return std::to_string(tick) + " meta " + std::to_string(type) + " " + hex;
}

// Goes through the same two functions as the expected lines, so both sides have one format.
std::string Line(const ReadEvent& e) {
  return e.kind == "channel" ? Channel(e.tick, e.status, e.channel, e.data1, e.data2) : Meta(e.tick, e.status, e.hex);
}

// The events of one chunk as read, sorted, the end of track left out (checked separately).
std::vector<std::string> ChunkLines(const ReadFile& file, int chunk) {
  std::vector<std::string> lines;
  for (const ReadEvent& e : file.events) {
    if (e.chunk == chunk && !(e.kind == "meta" && e.status == 0x2F)) lines.push_back(Line(e));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Takes its argument by value, so the caller's list keeps its order and a list built in place can
// be passed.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// In every chunk: ticks never go back, the end of track comes last, and at one tick every
// note end (a note-on of velocity 0) comes before every other event.
void ExpectWellOrdered(const ReadFile& file) {
  std::map<int, std::vector<const ReadEvent*>> chunks;
  // Appending keeps the events of a chunk in the order they were read. The pointers refer into
  // file.events, which outlives this map.
  for (const ReadEvent& e : file.events) chunks[e.chunk].push_back(&e);
  for (const auto& [chunk, events] : chunks) {
    ASSERT_FALSE(events.empty());
    EXPECT_EQ("meta", events.back()->kind) << chunk;
    EXPECT_EQ(0x2F, events.back()->status) << chunk;
    // Comparing neighbours is enough: if no event lies before the one just ahead of it, the whole
    // chunk is in order.
    for (size_t i = 1; i < events.size(); ++i) {
      const ReadEvent& a = *events[i - 1];
      const ReadEvent& b = *events[i];
      EXPECT_LE(a.tick, b.tick) << chunk << " at " << i;
      const bool bIsEnd = b.kind == "channel" && b.status == 0x90 && b.data2 == 0;
      const bool aIsEnd = a.kind == "channel" && a.status == 0x90 && a.data2 == 0;
      // An end may follow only another end at its tick. Applied from pair to pair, this puts the
      // ends ahead of everything else there.
      if (a.tick == b.tick && bIsEnd) {
        EXPECT_TRUE(aIsEnd) << "a note end after another event at tick " << b.tick;
      }
    }
  }
}

// Four tracks that exercise the mixer, mute, note-less tracks and list order.
void BuildMixedSong(CSong& song) {
  song.Reset();
  song.SetIncludeInfo(0);
  song.SetInfoText(kMetaMarker, "Refrain", 7);
  // 90 BPM is 60,000,000 / 90 microseconds a quarter, written without its fraction: 666666, or
  // 0a2c2a in hex.
  song.SetTempo(960, 90);
  // The second byte is the power of two of the denominator: 3 over 2^2 is 3/4.
  const uint8_t threeFour[4] = {3, 2, 24, 8};
  song.SetTimeSignature(3840, threeFour);
  // The mixer calls take differences, not values: from the starting volume of 100, -50 gives 50,
  // and from the starting pan of 63, 27 gives 90.
  song.ChangeTrackVolume(0, -50);  // 50
  song.ChangeTrackBalance(1, 27);  // 90
  song.ToggleTrackBalanceOn(1);

  // Track 0, list order unlike tick order; one note ends where the next of its key starts.
  CSequence* lead = AddNamedSequence(song, 0, "Lead");
  // Key 60 is struck here at tick 480, where the note added last in this sequence ends. The export
  // must write that end first, or it would cut off the new note.
  AddNote(song, lead, 480, 960, 60, 90);
  AddControl(song, lead, 240, 7, 80);
  AddNote(song, lead, 120, 600, 64, 70);
  AddNote(song, lead, 0, 480, 60, 100);

  CSequence* strings = AddNamedSequence(song, 1, "Cordes \xE9");
  CObjectEventProgramChange* p = song.AddProgramChange(strings);
  p->tick = 0;
  p->program = 48;
  // This pan of 20 comes out as 90, the track's own pan, as Track1 expects.
  AddControl(song, strings, 100, 10, 20);
  CObjectEventKeyAfterTouch* k = song.AddKeyPressure(strings);
  k->tick = 200; k->note = 62; k->pressure = 30;
  CObjectEventChannelPressure* cp = song.AddChannelPressure(strings);
  cp->tick = 300; cp->pressure = 50;
  CObjectEventPitchBend* pb = song.AddPitchBend(strings);
  pb->tick = 400; pb->lsb = 1; pb->msb = 2;
  AddControl(song, strings, 500, 1, 64);
  AddNote(song, strings, 200, 700, 62, 80);

  CSequence* muted = AddNamedSequence(song, 2, "Muet");
  AddNote(song, muted, 0, 100, 50, 100);
  song.ToggleTrackMute(2);

  // Has a controller but no note, and still gets a chunk of its own in format 1.
  CSequence* controls = AddNamedSequence(song, 3, "Ctrl");
  AddControl(song, controls, 0, 11, 5);
}

// Tempi are microseconds a quarter: 07a120 is 500000, the 120 BPM of the start, and 0a2c2a is the
// 90 BPM set at tick 960.
std::vector<std::string> SharedChunk() {
  return Sorted({Meta(0, 0x51, "07a120"), Meta(960, 0x51, "0a2c2a"), Meta(0, 0x58, "04021808"),
                 Meta(3840, 0x58, "03021808")});
}
// The track's volume scales the controller 7 events: 80 at a volume of 50 out of 100 leaves as 40.
// At tick 480 key 60 has both an end and a new strike.
std::vector<std::string> Track0() {
  return Sorted({Meta(0, 3, Hex("Lead")), Channel(0, 0xB0, 0, 7, 50), Channel(0, 0xB0, 0, 10, 63),
                 Channel(0, 0xC0, 0, 0), Channel(0, 0x90, 0, 60, 100), Channel(120, 0x90, 0, 64, 70),
                 Channel(240, 0xB0, 0, 7, 40), Channel(480, 0x90, 0, 60, 0), Channel(480, 0x90, 0, 60, 90),
                 Channel(600, 0x90, 0, 64, 0), Channel(960, 0x90, 0, 60, 0)});
}
std::vector<std::string> Track1() {
  // Two programs at tick 0: 33 is the track's own, 48 the event in the sequence. Both are written.
  return Sorted({Meta(0, 3, Hex("Cordes \xE9")), Channel(0, 0xB0, 1, 7, 100), Channel(0, 0xB0, 1, 10, 90),
                 Channel(0, 0xC0, 1, 33), Channel(0, 0xC0, 1, 48), Channel(100, 0xB0, 1, 10, 90),
                 Channel(200, 0xA0, 1, 62, 30), Channel(200, 0x90, 1, 62, 80), Channel(300, 0xD0, 1, 50),
                 Channel(400, 0xE0, 1, 1, 2), Channel(500, 0xB0, 1, 1, 64), Channel(700, 0x90, 1, 62, 0)});
}

std::vector<std::string> Track3() {
  return Sorted({Meta(0, 3, Hex("Ctrl")), Channel(0, 0xB0, 3, 7, 100), Channel(0, 0xB0, 3, 10, 63),
                 Channel(0, 0xC0, 3, 4), Channel(0, 0xB0, 3, 11, 5)});
}

}  // namespace

// Fixes the file byte for byte, including chunk lengths, running status and the information text,
// without help from a reader.
TEST(SmfExport, OneNoteSongInFormat1IsExactlyTheseBytes) {
  ScratchFolder folder;
  auto song = NewSong();
  CSequence* s = AddNamedSequence(*song, 0, "Basse");
  AddNote(*song, s, 0, 480, 60, 100);
  const std::string path = folder / "one.mid";
  ASSERT_EQ(1, ExportMidiFile(*song, path.c_str(), kExportFormat1));
  // The literal is split after \xE9 because the "a" that follows is a hex digit and would be taken
  // into the escape.
  const std::string text = "R\xE9" "alis\xE9 avec QUORLA 1.0";
  // The first chunk's 46 bytes are 7 for the tempo, 8 for the signature, 4 + 23 for the text and 4
  // for the end of track. 0x01E0 in the header is 480 ticks a quarter.
  std::vector<uint8_t> expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
                                   'M', 'T', 'r', 'k', 0, 0, 0, 46,
                                   0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                   0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8,
                                   0x00, 0xFF, 0x01, 23};
  expected.insert(expected.end(), text.begin(), text.end());
  // The length 31 counts on running status: the pan and the note's end leave out their status
  // byte. The delta 0x83 0x60 is 3 * 128 + 96 = 480.
  const uint8_t rest[] = {0x00, 0xFF, 0x2F, 0x00,
                          'M', 'T', 'r', 'k', 0, 0, 0, 31,
                          0x00, 0xFF, 0x03, 5, 'B', 'a', 's', 's', 'e',
                          0x00, 0xB0, 7, 100,
                          0x00, 10, 63,          // running status
                          0x00, 0xC0, 0,
                          0x00, 0x90, 60, 100,
                          0x83, 0x60, 60, 0,     // 480 ticks later, the end as a note-on of velocity 0
                          0x00, 0xFF, 0x2F, 0x00};
  expected.insert(expected.end(), rest, rest + sizeof rest);
  EXPECT_EQ(expected, ReadBytes(path));
  // The export must not leave track names behind in the song.
  for (const CObjectMetaEventText* slot : song->lists.trackNames) EXPECT_EQ(nullptr, slot);

  // Without the information texts the first chunk holds only tempo and signature.
  song->SetIncludeInfo(0);
  ASSERT_EQ(1, ExportMidiFile(*song, path.c_str(), kExportFormat1));
  // The text event is gone: 4 bytes before the text and its 23 characters. The chunk's length
  // field changes in value, not in size.
  EXPECT_EQ(expected.size() - 4 - 23, ReadBytes(path).size());
}

TEST(SmfExport, Format1AsReadByMido) {
  if (!MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed";
  ScratchFolder folder;
  auto song = std::make_unique<CSong>();
  BuildMixedSong(*song);
  const std::string path = folder / "mixed1.mid";
  ASSERT_EQ(1, ExportMidiFile(*song, path.c_str(), kExportFormat1));
  const ReadFile file = ReadWithMido(path);
  ASSERT_EQ(1, file.format);
  // The shared chunk, then tracks 0, 1 and the one of controllers only; the muted track gets
  // none.
  ASSERT_EQ(4, file.tracks);
  EXPECT_EQ(480, file.division);
  EXPECT_EQ(SharedChunk(), ChunkLines(file, 0));  // no texts: the information flag is off
  EXPECT_EQ(Track0(), ChunkLines(file, 1));
  EXPECT_EQ(Track1(), ChunkLines(file, 2));
  EXPECT_EQ(Track3(), ChunkLines(file, 3));
  ExpectWellOrdered(file);
}

TEST(SmfExport, Format0AsReadByMido) {
  if (!MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed";
  ScratchFolder folder;
  auto song = std::make_unique<CSong>();
  BuildMixedSong(*song);
  song->SetIncludeInfo(1);
  const std::string path = folder / "mixed0.mid";
  ASSERT_EQ(1, ExportMidiFile(*song, path.c_str(), kExportFormat0));
  const ReadFile file = ReadWithMido(path);
  ASSERT_EQ(0, file.format);
  ASSERT_EQ(1, file.tracks);
  // Format 0 has a single chunk, so the lists that format 1 spreads over several are joined here.
  std::vector<std::string> expected = SharedChunk();
  const auto t0 = Track0();
  const auto t1 = Track1();
  expected.insert(expected.end(), t0.begin(), t0.end());
  expected.insert(expected.end(), t1.begin(), t1.end());
  expected.push_back(Meta(0, 1, Hex("R\xE9" "alis\xE9 avec QUORLA 1.0")));
  expected.push_back(Meta(0, 6, Hex("Refrain")));
  // The muted track keeps its name and track events, not its sequence; the note-less one
  // keeps everything.
  const auto t3 = Track3();
  expected.insert(expected.end(), t3.begin(), t3.end());
  expected.push_back(Meta(0, 3, Hex("Muet")));
  // The starting program of each track. The entries for tracks 0, 1 and 3 agree with their lists
  // above and are not used by the loop, which would otherwise expect those events twice.
  const int programs[16] = {0, 33, 3, 4, 48, 50, 11, 28, 16, 0, 7, 45, 61, 73, 83, 97};
  for (int t = 2; t < 16; ++t) {
    if (t == 3) continue;
    expected.push_back(Channel(0, 0xB0, t, 7, 100));
    expected.push_back(Channel(0, 0xB0, t, 10, 63));
    expected.push_back(Channel(0, 0xC0, t, programs[t]));
  }
  EXPECT_EQ(Sorted(expected), ChunkLines(file, 0));
  ExpectWellOrdered(file);
}

TEST(SmfExport, ImportedFixtureComesBackWithTheSameEvents) {
  if (!MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed";
  ScratchFolder folder;
  const std::string fixture = DataPath("format1_tracks.mid");
  auto song = NewSong();
  ASSERT_EQ(1, ImportMidiFile(*song, fixture.c_str()));
  const std::string path = folder / "again.mid";
  ASSERT_EQ(1, ExportMidiFile(*song, path.c_str(), kExportFormat1));

  // Every channel event of the fixture, note-offs with their velocity (one of velocity 0 as a
  // note-on of velocity 0), and nothing more: the volume, pan and program the import gave the two
  // tracks are those the file set or implied, so they are not added.
  std::vector<std::string> expected;
  for (const ReadEvent& e : ReadWithMido(fixture).events) {
    if (e.kind != "channel") continue;
    // Such a note-off is exported as a note-on of velocity 0, so the expected line is changed to
    // match. Other velocities keep their note-off.
    if (e.status == 0x80 && e.data2 == 0) {
      expected.push_back(Channel(e.tick, 0x90, e.channel, e.data1, 0));
    } else {
      expected.push_back(Line(e));
    }
  }

  const ReadFile file = ReadWithMido(path);
  ASSERT_EQ(4, file.tracks);  // the conductor, both hands of the piano on one channel, the bass
  std::vector<std::string> channelEvents;
  for (const ReadEvent& e : file.events) {
    if (e.kind == "channel") channelEvents.push_back(Line(e));
  }
  EXPECT_EQ(Sorted(expected), Sorted(channelEvents));
  // 0927c0 is 600000 microseconds, 100 BPM; 061a80 is 400000, 150 BPM. The signatures are 6/8,
  // then 2/4 from tick 2880.
  EXPECT_EQ(Sorted({Meta(0, 0x51, "0927c0"), Meta(2880, 0x51, "061a80"), Meta(0, 0x58, "06032408"),
                    Meta(2880, 0x58, "02021808"), Meta(0, 3, Hex("Conducteur"))}),
            ChunkLines(file, 0));
  ExpectWellOrdered(file);
}

TEST(SmfExport, RefusesBadArgumentsAndKeepsThePreviousFile) {
  ScratchFolder folder;
  auto song = NewSong();
  AddNote(*song, AddNamedSequence(*song, 0, "x"), 0, 10, 60, 100);
  const std::string path = folder / "keep.mid";
  WriteBytes(path, {1, 2, 3});
  // The argument is a code, not the format number in the file's header: plain 0 is refused, though
  // kExportFormat0 is accepted.
  EXPECT_EQ(0, ExportMidiFile(*song, path.c_str(), 0));
  EXPECT_EQ(0, ExportMidiFile(*song, path.c_str(), 3));
  EXPECT_EQ(0, ExportMidiFile(*song, nullptr, kExportFormat1));
  EXPECT_EQ(0, ExportMidiFile(*song, "", kExportFormat1));
  FileFailure why = FileFailure::None;
  EXPECT_EQ(0, ExportMidiFile(*song, (folder / "missing/x.mid").c_str(), kExportFormat1, &why));
  EXPECT_EQ(FileFailure::FolderMissing, why);
  // The song itself takes 70000, but the header's field ends at 65535, so it is the export that
  // has to refuse.
  ASSERT_EQ(1, song->SetTicksPerQuarter(70000));  // more than the header's 16 bits
  EXPECT_EQ(0, ExportMidiFile(*song, path.c_str(), kExportFormat1, &why));
  EXPECT_EQ(FileFailure::ResolutionTooFine, why);
  // The path held these three bytes before the calls. Refusals must neither touch them nor leave a
  // temporary beside them.
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), ReadBytes(path));
  EXPECT_EQ(std::vector<std::string>{"keep.mid"}, folder.Entries());
  for (const CObjectMetaEventText* slot : song->lists.trackNames) EXPECT_EQ(nullptr, slot);
}

TEST(SmfExport, ExportThenImportKeepsNotesAcrossFormats) {
  ScratchFolder folder;
  auto song = std::make_unique<CSong>();
  BuildMixedSong(*song);
  for (int kind : {kExportFormat0, kExportFormat1}) {
    const std::string path = folder / ("k" + std::to_string(kind) + ".mid");
    ASSERT_EQ(1, ExportMidiFile(*song, path.c_str(), kind));
    auto back = NewSong();
    ASSERT_EQ(1, ImportMidiFile(*back, path.c_str()));
    // Format 1 has chunks for the tracks whose sequences play, not for the muted one; format 0
    // carries every track's volume, pan and program, so each channel comes back as a sequence.
    std::vector<int> tracks;
    for (const CSequence* s = back->lists.sequenceHead; s; s = s->next) tracks.push_back(s->track);
    std::sort(tracks.begin(), tracks.end());
    std::vector<int> all(16);
    for (int t = 0; t < 16; ++t) all[t] = t;
    EXPECT_EQ(kind == kExportFormat0 ? all : (std::vector<int>{0, 1, 3}), tracks) << kind;
    std::vector<std::string> notes;
    for (const CSequence* s = back->lists.sequenceHead; s; s = s->next) {
      for (const CObjectEvent* e = s->firstEvent; e; e = e->next) {
        // Only notes are compared: the mixer changes controller values on the way out, so those
        // would not match the song's.
        if (e->GetStatus() == kStatusNote) notes.push_back(std::to_string(s->track) + " " + DescribeEvent(e));
      }
    }
    EXPECT_EQ(Sorted({"0 0 note 60 100 end 480 sel 0 open 0", "0 480 note 60 90 end 960 sel 0 open 0",
                      "0 120 note 64 70 end 600 sel 0 open 0", "1 200 note 62 80 end 700 sel 0 open 0"}),
              Sorted(notes))
        << kind;
    // The file holds 666666 microseconds, slightly less than 90 BPM needs, and the import must
    // still arrive at 90.
    EXPECT_EQ(90, back->GetTempoAt(960));
  }
}
