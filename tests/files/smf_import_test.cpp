/*
 * Imports Standard MIDI File images into a song and compares the stored result with exact
 * expectations. Input comes from data files on disk or from byte vectors built by Smf, often
 * patched afterwards at fixed offsets to damage one field. The helpers flatten the song's linked
 * lists into strings or pointers, so one vector comparison checks content, order and count
 * together. Tests start from a fresh song, since an import changes the song it is given and treats
 * one that already has sequences differently. Later groups cover refusals, damage inside chunks,
 * tick limits and RIFF wrapping.
 */
#include "files/smf_import.h"

#include <gtest/gtest.h>

#include <cstring>

#include "files_test_support.h"

using namespace files_test;

namespace {

// Follows the next links from firstEvent, giving one DescribeEvent line per event. Expected
// vectors therefore also fix the order in which the importer links events, even among those
// sharing a tick.
std::vector<std::string> SequenceLines(const CSequence* s) {
  std::vector<std::string> lines;
  for (const CObjectEvent* e = s->firstEvent; e; e = e->next) lines.push_back(DescribeEvent(e));
  return lines;
}

// The pointers belong to the song and stay usable only while it lives; the order is that of the
// song's own sequence list.
std::vector<const CSequence*> Sequences(const CSong& song) {
  std::vector<const CSequence*> list;
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) list.push_back(s);
  return list;
}

// Gives "tick:bpm" per entry. The cast has no runtime check, so it relies on tempoHead holding
// nothing but tempo events.
std::vector<std::string> Tempos(const CSong& song) {
  std::vector<std::string> lines;
  for (const CObjectEvent* e = song.lists.tempoHead; e; e = e->next) {
    lines.push_back(std::to_string(e->tick) + ":" + std::to_string(static_cast<const CObjectMetaEventTempo*>(e)->bpm));
  }
  return lines;
}

// Prints the four signature bytes as stored, where the second is a power of two: 6/8 appears as
// "6/3" and 2/4 as "2/2". The bar number is the one kept in the event, counted from 0.
std::vector<std::string> Signatures(const CSong& song) {
  std::vector<std::string> lines;
  for (const CObjectEvent* e = song.lists.signatureHead; e; e = e->next) {
    auto* s = static_cast<const CObjectMetaEventTimeSignature*>(e);
    uint8_t b[4] = {};
    s->GetSignature(b);
    lines.push_back(std::to_string(s->tick) + " bar " + std::to_string(s->bar) + " " + std::to_string(b[0]) + "/" +
                    std::to_string(b[1]) + " " + std::to_string(b[2]) + " " + std::to_string(b[3]));
  }
  return lines;
}

// Most significant byte first, as chunk lengths are stored in a MIDI file: 8 becomes 0, 0, 0, 8.
std::vector<uint8_t> Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// A file image: header, then one chunk per body.
std::vector<uint8_t> Smf(int format, int division, const std::vector<std::vector<uint8_t>>& bodies) {
  // The header takes 14 bytes, which is why tests insert or patch chunks from offset 14. Byte 7 is
  // the low byte of the header length and byte 11 the low byte of the track count. Format and
  // track count are written as one byte each, so at most 255 bodies fit.
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), 0, uint8_t(bodies.size()),
                            uint8_t(division >> 8), uint8_t(division)};
  for (const auto& body : bodies) {
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    // The length always matches the body here; tests that need a wrong length overwrite it in the
    // finished image.
    const auto length = Be32(uint32_t(body.size()));
    b.insert(b.end(), length.begin(), length.end());
    b.insert(b.end(), body.begin(), body.end());
  }
  return b;
}

// The bytes come from memory, so the path need not exist. It still matters: a sequence without a
// track name is named after the file.
int Import(CSong& song, const std::vector<uint8_t>& bytes, const char* path = "/songs/test.mid") {
  return ImportMidiBytes(song, bytes.data(), bytes.size(), path);
}

}  // namespace

TEST(SmfImport, Format0DemixesByChannelWithEveryMessageKind) {
  auto song = NewSong();
  const std::string path = DataPath("format0_channels.mid");
  ASSERT_EQ(1, ImportMidiFile(*song, path.c_str()));
  EXPECT_EQ(96, song->GetTicksPerQuarter());
  // The last note ends at 144. The tempo changes at 192 and 288 checked below lie later, so they
  // do not extend the song.
  EXPECT_EQ(144, song->GetSongEnd());
  EXPECT_STREQ(path.c_str(), song->GetImportPath());

  const auto sequences = Sequences(*song);
  ASSERT_EQ(3u, sequences.size());
  // Sequences come in the order their channels first appear; all take the track name.
  EXPECT_EQ(1, sequences[0]->track);
  // Tracks count from 0 and channels from 1, so this is channel 1, which appears in the file after
  // channel 2.
  EXPECT_EQ(0, sequences[1]->track);
  EXPECT_EQ(9, sequences[2]->track);
  for (const CSequence* s : sequences) EXPECT_STREQ("Demo", s->name);
  EXPECT_EQ((std::vector<std::string>{"0 program 5 mark 0 indexed", "48 note 64 70 end 144 sel 0 open 0",
                                      "50 pressure 44 mark 0", "60 program 9 mark 0 indexed"}),
            SequenceLines(sequences[0]));
  // The sequence starts with its program change at tick 0, not with its first note at 48.
  EXPECT_EQ(0, sequences[0]->startTick);
  EXPECT_EQ(144, sequences[0]->endTick);
  // Running status carries the second and third note-ons, the pan and the note-offs; the
  // SysEx between the bend and the key pressure leaves nothing behind.
  EXPECT_EQ((std::vector<std::string>{"0 note 60 100 end 96 sel 0 open 0", "0 note 64 90 end 96 sel 0 open 0",
                                      "0 note 67 80 end 96 sel 0 open 0", "10 control 7 90 mark 0 indexed",
                                      "12 control 10 30 mark 0 indexed", "20 bend 52 36 mark 0",
                                      "40 keypressure 60 33 mark 0"}),
            SequenceLines(sequences[1]));
  EXPECT_EQ((std::vector<std::string>{"96 note 36 127 end 120 sel 0 open 0"}), SequenceLines(sequences[2]));
  EXPECT_EQ(96, sequences[2]->startTick);
  EXPECT_EQ(120, sequences[2]->endTick);

  // A program change at tick 0 also sets the track's program.
  EXPECT_EQ(5, static_cast<CObjectEventProgramChange*>(song->lists.trackEventTail[1])->program);
  // A change counts from its own tick on: at tick 60 the program is already 9, no longer the 5 set
  // at tick 0.
  EXPECT_EQ(9, song->GetProgramAt(1, 60));
  // 500000 µs → 120, 333333 → 180, 0 → 120.
  EXPECT_EQ((std::vector<std::string>{"0:120", "192:180", "288:120"}), Tempos(*song));
  EXPECT_EQ((std::vector<std::string>{"0 bar 0 3/2 24 8"}), Signatures(*song));
  // Texts stay in the file's 8-bit encoding.
  EXPECT_EQ("Bonjour \xE9t\xE9", InfoText(*song, kMetaText));
  EXPECT_EQ("(c) Quorla", InfoText(*song, kMetaCopyright));
  EXPECT_EQ("la", InfoText(*song, kMetaLyric));
  EXPECT_EQ("Refrain", InfoText(*song, kMetaMarker));
  EXPECT_EQ("Fin", InfoText(*song, kMetaCuePoint));
}

TEST(SmfImport, Format1TracksOfOneChannelKeepTheirNamesInSequencesOfTheirOwn) {
  auto song = NewSong();
  ASSERT_EQ(1, ImportMidiFile(*song, DataPath("format1_tracks.mid").c_str()));
  EXPECT_EQ(480, song->GetTicksPerQuarter());
  // The last channel events end at 1920; the tempo and signature at 2880 do not move the song end.
  EXPECT_EQ(1920, song->GetSongEnd());
  const auto sequences = Sequences(*song);
  ASSERT_EQ(3u, sequences.size());
  EXPECT_EQ(0, sequences[0]->track);
  EXPECT_STREQ("Piano main droite", sequences[0]->name);
  EXPECT_EQ((std::vector<std::string>{"0 note 72 100 end 480 sel 0 open 0", "480 note 74 101 end 960 sel 0 open 0"}),
            SequenceLines(sequences[0]));
  EXPECT_EQ(0, sequences[0]->startTick);
  EXPECT_EQ(960, sequences[0]->endTick);
  EXPECT_EQ(0, sequences[0]->ownChunk);
  // The second chunk on channel 1, on the same track, exported as a chunk of its own.
  EXPECT_EQ(0, sequences[1]->track);
  EXPECT_STREQ("Piano main gauche", sequences[1]->name);
  EXPECT_EQ((std::vector<std::string>{"0 control 64 127 mark 0 indexed", "240 note 48 60 end 1440 sel 0 open 0",
                                      "1440 control 64 0 mark 0 indexed"}),
            SequenceLines(sequences[1]));
  EXPECT_EQ(1, sequences[1]->ownChunk);
  EXPECT_EQ(2, sequences[2]->track);
  EXPECT_STREQ("Basse", sequences[2]->name);
  EXPECT_EQ((std::vector<std::string>{"0 program 33 mark 0 indexed", "960 note 40 90 end 1920 sel 0 open 0",
                                      "1920 bend 0 64 mark 0"}),
            SequenceLines(sequences[2]));
  EXPECT_EQ((std::vector<std::string>{"0:100", "2880:150"}), Tempos(*song));
  // 6/8 bars last 1440 ticks, so the 2/4 at tick 2880 starts bar 2.
  EXPECT_EQ((std::vector<std::string>{"0 bar 0 6/3 36 8", "2880 bar 2 2/2 24 8"}), Signatures(*song));
}

TEST(SmfImport, TargetTrackGathersEveryChannel) {
  auto song = NewSong();
  // Must be set before the import, which reads it to choose the track. With it the three chunks of
  // this file share one sequence instead of getting one each.
  song->importTargetTrack = 5;
  ASSERT_EQ(1, ImportMidiFile(*song, DataPath("format1_tracks.mid").c_str()));
  const auto sequences = Sequences(*song);
  ASSERT_EQ(1u, sequences.size());
  EXPECT_EQ(5, sequences[0]->track);
  // The same events the previous test finds in three sequences: 2 + 3 + 3.
  EXPECT_EQ(8u, SequenceLines(sequences[0]).size());
  // The program change at tick 0 of the bass chunk now sets the program of the target track.
  EXPECT_EQ(33, song->GetProgramAt(5, 0));
}

TEST(SmfImport, ImportIntoASongAddsToTheFirstSequenceOfEachTrackInTheSongsDivision) {
  // The file counts 96 ticks per quarter, the song 480: the file's ticks are scaled by 5 and
  // the song keeps its division. The song end only grows.
  struct Case {
    int songEnd;
    int expectedEnd;
  };
  // The file ends at 144, which scales to 144 * 5 = 720. An end of 228480 is already later and
  // stays; an end of 100 grows to 720.
  for (const Case c : {Case{228480, 228480}, Case{100, 720}}) {
    auto song = NewSong();
    SequenceHeader header;
    header.track = 0;
    header.startTick = 48;
    header.endTick = 50;
    std::strcpy(header.name, "Mine");
    // A sequence already present makes this an import into an existing song. On an empty song the
    // file's division would replace the 480, as the format 0 test shows.
    CSequence* mine = song->AddSequence(header);
    song->AddNote(mine)->tick = 48;
    song->SetSongEnd(c.songEnd);
    ASSERT_EQ(1, ImportMidiFile(*song, DataPath("format0_channels.mid").c_str()));
    EXPECT_EQ(480, song->GetTicksPerQuarter());
    EXPECT_EQ(c.expectedEnd, song->GetSongEnd());
    const auto sequences = Sequences(*song);
    ASSERT_EQ(3u, sequences.size());
    // The file's channel 1 goes into this sequence on track 0, which keeps its name; channels 2
    // and 10 find none on their tracks and get new ones.
    EXPECT_EQ(mine, sequences[0]);
    EXPECT_STREQ("Mine", mine->name);
    // The song's own note plus the seven events of the file's channel 1.
    EXPECT_EQ(8, CountEvents(mine->firstEvent));
    EXPECT_EQ(0, mine->startTick);  // lowered by the notes at tick 0
    // The three notes of channel 1 end at 96 in the file, and 96 * 5 = 480.
    EXPECT_EQ(480, mine->endTick);
    // A note keeps the song's default length of a 24th of a quarter when never closed.
    EXPECT_EQ((std::vector<std::string>{"480 note 36 127 end 600 sel 0 open 0"}), SequenceLines(sequences[2]));
    // Tempo ticks are scaled like the notes: 192 * 5 = 960 and 288 * 5 = 1440.
    EXPECT_EQ((std::vector<std::string>{"0:120", "960:180", "1440:120"}), Tempos(*song));
  }
}

TEST(SmfImport, ImportIntoASongRoundsToTheNearestSongTick) {
  // 7 ticks per quarter into 480: tick 1 is 68.57 → 69, tick 3 is 205.7 → 206.
  auto song = NewSong();
  SequenceHeader header;
  // The file plays on channel 1, which is track 0. Putting the existing sequence on track 1 keeps
  // the two apart, so the imported one is the second in the list.
  header.track = 1;
  song->AddSequence(header);
  // The note-on has delta 1 and the note-off delta 2, hence ticks 1 and 3. Cutting off the
  // fraction would give 68 and 205 in place of 69 and 206.
  ASSERT_EQ(1, Import(*song, Smf(0, 7, {{0x01, 0x90, 60, 100, 0x02, 0x80, 60, 0}})));
  ASSERT_EQ(2, CountSequences(*song));
  EXPECT_EQ((std::vector<std::string>{"69 note 60 100 end 206 sel 0 open 0"}),
            SequenceLines(song->lists.sequenceHead->next));
}

// The MIDI file standard lets meta and SysEx events cancel running status, but this importer is
// expected to carry it on, so that files relying on it keep their notes.
TEST(SmfImport, RunningStatusContinuesAcrossMetaAndSysExEvents) {
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    std::vector<std::string> expected;
  };
  // In the first case the bytes 62, 90 after the text are a note-on at tick 10 under the earlier
  // 0x90, and a velocity of 0 at tick 20 closes each key. In the second, the note-off for key 64
  // matches no open note and serves to make 0x80 the running status. In the last, 0x45 has no
  // status to run on and is dropped alone, so the delta and note-on after it are still read.
  const Case cases[] = {
      {"note-ons across a text",
       {0x00, 0x90, 60, 100, 0x0A, 0xFF, 0x01, 0x01, 'x', 0x00, 62, 90, 0x0A, 60, 0, 0x00, 62, 0},
       {"0 note 60 100 end 20 sel 0 open 0", "10 note 62 90 end 20 sel 0 open 0"}},
      {"note-offs across a tempo",
       {0x00, 0x90, 60, 100, 0x00, 0x80, 64, 0, 0x0A, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x0A, 60, 0},
       {"0 note 60 100 end 20 sel 0 open 0"}},
      {"controllers across a SysEx",
       {0x00, 0xB0, 7, 100, 0x05, 0xF0, 0x02, 0x7E, 0xF7, 0x05, 10, 64},
       {"0 control 7 100 mark 0 indexed", "10 control 10 64 mark 0 indexed"}},
      {"a data byte before any channel message is stray",
       {0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0x45, 0x00, 0x90, 60, 100, 0x0A, 0x80, 60, 0},
       {"0 note 60 100 end 10 sel 0 open 0"}},
  };
  for (const Case& c : cases) {
    auto song = NewSong();
    ASSERT_EQ(1, Import(*song, Smf(0, 480, {c.body}))) << c.what;
    // Has to stop the test on failure, as the next check dereferences the first sequence.
    ASSERT_EQ(1, CountSequences(*song)) << c.what;
    EXPECT_EQ(c.expected, SequenceLines(song->lists.sequenceHead)) << c.what;
  }
}

TEST(SmfImport, DataBytesAboveSevenBitsAreClippedTo127) {
  auto song = NewSong();
  // Clipping differs from masking the top bit: masking would turn velocity 0xCC into 76,
  // controller 0x87 into 7 and value 0xC8 into 72. Right after a status, 0x87 and 0xC8 are also
  // taken as data, not as new status bytes.
  ASSERT_EQ(1, Import(*song, Smf(0, 480, {{0x00, 0x90, 60, 0xCC, 0x00, 0xB0, 0x87, 0xC8, 0x0A, 0x80, 60, 0}})));
  ASSERT_EQ(1, CountSequences(*song));
  EXPECT_EQ((std::vector<std::string>{"0 note 60 127 end 10 sel 0 open 0", "0 control 127 127 mark 0 indexed"}),
            SequenceLines(song->lists.sequenceHead));
}

TEST(SmfImport, LongerHeadersAndChunksOfOtherTypesAreSkipped) {
  const std::vector<uint8_t> note = {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0};
  const std::vector<uint8_t> bass = {0x00, 0x91, 40, 100, 0x10, 0x81, 40, 0};
  std::vector<uint8_t> longHeader = Smf(0, 96, {note});
  longHeader[7] = 8;
  // The two extra bytes follow the division, as the length of 8 announces. The first track chunk
  // is found only if the reader moves on by the stated length instead of a fixed 6.
  longHeader.insert(longHeader.begin() + 14, {0xAB, 0xCD});
  // An unknown chunk before the first track and one between the two tracks; neither counts.
  const std::vector<uint8_t> alien = {'X', 'F', 'I', 'H', 0, 0, 0, 3, 0x90, 0x3C, 0x64};
  std::vector<uint8_t> withAliens = Smf(1, 96, {note, bass});
  // The later position is filled first: 14 + 8 + 8 = 30 is the end of the first track chunk.
  // Inserting at 14 beforehand would shift that position by the 11 bytes of the unknown chunk.
  withAliens.insert(withAliens.begin() + 14 + 8 + long(note.size()), alien.begin(), alien.end());
  withAliens.insert(withAliens.begin() + 14, alien.begin(), alien.end());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int sequences;
  };
  for (const Case& c : {Case{"header of 8 bytes", longHeader, 1}, Case{"unknown chunks", withAliens, 2}}) {
    auto song = NewSong();
    ASSERT_EQ(1, Import(*song, c.bytes)) << c.what;
    EXPECT_EQ(96, song->GetTicksPerQuarter()) << c.what;
    ASSERT_EQ(c.sequences, CountSequences(*song)) << c.what;
    EXPECT_EQ((std::vector<std::string>{"0 note 60 100 end 16 sel 0 open 0"}), SequenceLines(song->lists.sequenceHead))
        << c.what;
    EXPECT_EQ(16, song->GetSongEnd()) << c.what;
  }
  // An unknown chunk longer than the file is a damaged file.
  std::vector<uint8_t> cut = Smf(0, 96, {note});
  // Announces 0x100 = 256 bytes but brings one; even with the track chunk after it the file is far
  // too short.
  const std::vector<uint8_t> tooLong = {'X', 'F', 'I', 'H', 0, 0, 1, 0, 0};
  cut.insert(cut.begin() + 14, tooLong.begin(), tooLong.end());
  auto song = NewSong();
  EXPECT_EQ(0, Import(*song, cut));
  EXPECT_EQ(0, CountSequences(*song));
}

TEST(SmfImport, NotesEndAtTheirNoteOffOrTheNextStrikeOfTheirKey) {
  auto song = NewSong();
  ASSERT_EQ(1, ImportMidiFile(*song, DataPath("note_pairing.mid").c_str()));
  const auto sequences = Sequences(*song);
  ASSERT_EQ(1u, sequences.size());
  EXPECT_STREQ("note_pairing.mid", sequences[0]->name);  // no track name: the file's name
  // Key 60 struck again at 10 ends the first note there, the first note-off ends the second and
  // the next one finds nothing open; a note-off at its note-on's tick gives length 1; a note
  // never closed lasts 480 / 24 ticks; the stray data byte after the marker and the note-off of
  // key 70 leave nothing.
  EXPECT_EQ((std::vector<std::string>{"0 note 60 100 end 10 sel 0 open 0", "10 note 60 90 end 20 sel 0 open 0",
                                      "40 note 62 80 end 41 sel 0 open 0", "60 note 64 50 end 80 sel 0 open 0"}),
            SequenceLines(sequences[0]));
  EXPECT_EQ("M", InfoText(*song, kMetaMarker));
  EXPECT_EQ(80, song->GetSongEnd());
  EXPECT_EQ(80, sequences[0]->endTick);
}

TEST(SmfImport, TrackNameRenamesOnlySequencesNamedMidi) {
  // The name comes after the first note, when the sequence already exists under the file's name,
  // so this tests renaming and not the first naming.
  const std::vector<uint8_t> body = {0x00, 0x90, 60, 100, 0x00, 0xFF, 0x03, 4, 'L', 'e', 'a', 'd', 0x10, 0x80, 60, 0};
  struct Case {
    const char* path;
    const char* name;
  };
  // The body is the same in both cases and the path decides: the lower-case "mid" of the extension
  // does not count as the name MIDI.
  const Case cases[] = {{"/songs/MIDI take.mid", "Lead"}, {"/songs/take.mid", "take.mid"}};
  for (const Case& c : cases) {
    auto song = NewSong();
    ASSERT_EQ(1, Import(*song, Smf(0, 96, {body}), c.path));
    ASSERT_NE(nullptr, song->lists.sequenceHead);
    EXPECT_STREQ(c.name, song->lists.sequenceHead->name) << c.path;
  }
}

TEST(SmfImport, BadHeadersAreRefusedAndLeaveTheSongAlone) {
  const std::vector<uint8_t> note = {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0};
  std::vector<uint8_t> shortHeader = Smf(0, 96, {note});
  // The format, track count and division need six bytes, so a length of 5 cannot hold them.
  shortHeader[7] = 5;
  std::vector<uint8_t> headerPastTheEnd = Smf(0, 96, {note});
  // Byte 6 is the second lowest byte of the length, which becomes 0x0106 = 262 in an image of 30
  // bytes.
  headerPastTheEnd[6] = 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // An empty vector may hand over a null pointer with size 0, which must be refused like the rest.
  // Cutting to 12 bytes removes just the division.
  const Case cases[] = {
      {"empty", {}},
      {"not MThd", [&] { auto b = Smf(0, 96, {note}); b[0] = 'X'; return b; }()},
      {"header length 5", shortHeader},
      {"header longer than the file", headerPastTheEnd},
      {"header cut", [&] { auto b = Smf(0, 96, {note}); b.resize(12); return b; }()},
      {"format 2", Smf(2, 96, {note})},
      {"no tracks", Smf(0, 96, {})},
      {"division 0", Smf(0, 0, {note})},
  };
  for (const Case& c : cases) {
    auto song = NewSong();
    EXPECT_EQ(0, Import(*song, c.bytes)) << c.what;
    // The new song's own division; the 96 of the refused files must not have been stored, and
    // neither must the path.
    EXPECT_EQ(480, song->GetTicksPerQuarter()) << c.what;
    EXPECT_EQ(0, CountSequences(*song)) << c.what;
    EXPECT_STREQ("", song->GetImportPath()) << c.what;
  }
}

TEST(SmfImport, RefusalsSayWhy) {
  ScratchFolder folder;
  const std::vector<uint8_t> note = {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0};
  std::vector<uint8_t> cutChunk = Smf(0, 96, {note});
  // The chunk still announces 8 bytes and has 6.
  cutChunk.resize(cutChunk.size() - 2);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    FileFailure why;
  };
  // The six-byte text is shorter than a header too, yet it must be reported as not being MIDI: the
  // tag decides before the length does.
  const Case cases[] = {
      {"text file", {'h', 'e', 'l', 'l', 'o', '\n'}, FileFailure::NotMidiFile},
      {"header cut", [&] { auto b = Smf(0, 96, {note}); b.resize(12); return b; }(), FileFailure::TruncatedFile},
      {"format 2", Smf(2, 96, {note}), FileFailure::UnsupportedMidiFormat},
      {"no tracks", Smf(0, 96, {}), FileFailure::MidiFileWithoutTracks},
      {"chunk cut", cutChunk, FileFailure::TruncatedFile},
  };
  for (const Case& c : cases) {
    const std::string path = folder / "f.mid";
    WriteBytes(path, c.bytes);
    auto song = NewSong();
    // Reset for each case, so a reason left over from the one before cannot satisfy the check.
    FileFailure why = FileFailure::None;
    EXPECT_EQ(0, ImportMidiFile(*song, path.c_str(), &why)) << c.what;
    EXPECT_EQ(c.why, why) << c.what;
  }
  auto song = NewSong();
  FileFailure why = FileFailure::None;
  EXPECT_EQ(0, ImportMidiFile(*song, (folder / "missing.mid").c_str(), &why));
  EXPECT_EQ(FileFailure::FileMissing, why);
}

TEST(SmfImport, BadChunksFailAndKeepWhatCameBefore) {
  const std::vector<uint8_t> note = {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0};
  std::vector<uint8_t> wrongTag = Smf(1, 96, {note, note});
  // The second chunk starts at 14 + 8 + 8 = 30, and this changes the last letter of its tag. It
  // becomes a chunk of another type, which does not count as the second track the header promises.
  wrongTag[14 + 8 + note.size() + 3] = 'x';
  std::vector<uint8_t> hugeLength = Smf(1, 96, {note, note});
  // Chosen close to the 32-bit limit: added to the body's offset 38 in 32 bits it would wrap round
  // to 22 and seem to fit.
  const auto huge = Be32(0xFFFFFFF0u);
  std::copy(huge.begin(), huge.end(), hugeLength.begin() + long(14 + 8 + note.size() + 4));
  std::vector<uint8_t> missingChunk = Smf(1, 96, {note});
  // The header now promises two tracks while the image holds one.
  missingChunk[11] = 2;
  for (const auto& bytes : {wrongTag, hugeLength, missingChunk}) {
    auto song = NewSong();
    EXPECT_EQ(0, Import(*song, bytes));
    // A failed import is not undone: the first chunk was read before the failure, and its sequence
    // and note stay in the song.
    ASSERT_EQ(1, CountSequences(*song));
    EXPECT_EQ(1, CountEvents(song->lists.sequenceHead->firstEvent));
    // This is the end a new song starts with.
    EXPECT_EQ(228480, song->GetSongEnd());  // not set by a failed import
  }
}

TEST(SmfImport, DamageInsideAChunkEndsIt) {
  // Each body: a good note at tick 0, then the damage, then a note that must not appear.
  const std::vector<uint8_t> good = {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0};
  const std::vector<uint8_t> after = {0x00, 0x90, 62, 100, 0x10, 0x80, 62, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> damage;
  };
  // Each round is a delta of four bytes, the largest possible at 268435455, before an empty meta
  // event. From tick 16, where the good note ends, seven rounds reach 1879048201 and the eighth
  // would pass 2147483647.
  std::vector<uint8_t> overflow;
  for (int i = 0; i < 8; ++i) overflow.insert(overflow.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0x00});
  // A quantity has at most four bytes, so a fifth is damage even when the value is small. The
  // SysEx case has no 0xF7 anywhere up to the end of the chunk.
  const Case cases[] = {
      {"quantity of five bytes", {0x81, 0x80, 0x80, 0x80, 0x00}},
      {"meta longer than the chunk", {0x00, 0xFF, 0x01, 0x7F, 'a'}},
      {"meta length quantity too long", {0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"SysEx without its end", {0x00, 0xF0, 0x01, 0x02, 0x03}},
      {"tick past the last int32", overflow},
      {"event cut by the chunk end", {0x00, 0x90, 64}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> body = good;
    body.insert(body.end(), c.damage.begin(), c.damage.end());
    // The cut event must be the last thing in the chunk; bytes added after it would supply its
    // missing velocity.
    if (std::string(c.what) != "event cut by the chunk end") body.insert(body.end(), after.begin(), after.end());
    auto song = NewSong();
    // Damage inside a chunk ends that chunk but still counts as a successful import, unlike a bad
    // chunk header, which makes the import fail.
    EXPECT_EQ(1, Import(*song, Smf(0, 480, {body}))) << c.what;
    ASSERT_EQ(1, CountSequences(*song)) << c.what;
    EXPECT_EQ((std::vector<std::string>{"0 note 60 100 end 16 sel 0 open 0"}), SequenceLines(song->lists.sequenceHead))
        << c.what;
    // The note itself closes at 16, so a note-off earlier than the default end does not bring the
    // song end back down.
    EXPECT_EQ(20, song->GetSongEnd()) << c.what;  // the note's default end, 480 / 24
  }
}

TEST(SmfImport, TicksStopAtTheLastInt32WithRoomForTheNoteEnd) {
  // At 12 ticks per quarter a note's default length is 0 ticks: a note closed at its own
  // tick still needs one more.
  std::vector<uint8_t> body;
  for (int i = 0; i < 8; ++i) body.insert(body.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0x00});  // tick 2147483640
  // 2147483640 + 6 is one below the limit. The note-off falls on the same tick, and the minimum
  // length of 1 puts the note's end exactly on 2147483647.
  body.insert(body.end(), {0x06, 0x90, 60, 100, 0x00, 0x80, 60, 0});  // tick 2147483646
  // A note here would need an end beyond int32, so this tick is already refused, although it still
  // fits the type.
  body.insert(body.end(), {0x01, 0x90, 62, 100, 0x00, 0x80, 62, 0});  // tick 2147483647: ends the chunk
  auto song = NewSong();
  ASSERT_EQ(1, Import(*song, Smf(0, 12, {body})));
  ASSERT_EQ(1, CountSequences(*song));
  EXPECT_EQ((std::vector<std::string>{"2147483646 note 60 100 end 2147483647 sel 0 open 0"}),
            SequenceLines(song->lists.sequenceHead));
  EXPECT_EQ(2147483646, song->GetSongEnd());  // the note-off tick, not the note's end
}

TEST(SmfImport, EveryTruncatedFileIsHandled) {
  std::vector<uint8_t> whole = ReadBytes(DataPath("format1_tracks.mid"));
  ASSERT_GT(whole.size(), 100u);
  // Runs from no bytes at all to the complete file, so the cut falls once at each position: in a
  // tag, a length, a delta or an event.
  for (size_t n = 0; n <= whole.size(); ++n) {
    auto song = NewSong();
    const int result = ImportMidiBytes(*song, whole.data(), n, "/songs/cut.mid");
    // Only the whole file holds all its chunks.
    ASSERT_EQ(n == whole.size() ? 1 : 0, result) << n;
  }
  auto song = NewSong();
  EXPECT_EQ(0, ImportMidiFile(*song, "/no/such/file.mid"));
  // A null path is a plain failure, and the failure reason may be left out of the call.
  EXPECT_EQ(0, ImportMidiFile(*song, nullptr));
}

// A RIFF "RMID" form carries the Standard MIDI File in its "data" chunk: the file imports as the
// bare one does, whatever chunks come before; a RIFF that is not RMID, or whose data chunk runs
// past the end, is not a MIDI file.
TEST(SmfImport, RiffWrappedFileIsUnwrapped) {
  const std::vector<uint8_t> smf = ReadBytes(DataPath("format1_tracks.mid"));
  // Builds the 12-byte form header, any chunks to come before, then the data chunk. The data
  // length is a parameter of its own so that a case can state one that differs from the bytes
  // supplied.
  auto riff = [&smf](const char* form, const std::vector<uint8_t>& before, int32_t dataLength) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, uint8_t(form[0]), uint8_t(form[1]), uint8_t(form[2]), uint8_t(form[3])};
    b.insert(b.end(), before.begin(), before.end());
    b.insert(b.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
    // Has to run before the file's bytes are appended, while the length field is still the last
    // four bytes. RIFF lengths are little-endian, unlike those of the MIDI chunks inside.
    PutLe32At(b, b.size() - 4, dataLength);
    b.insert(b.end(), smf.begin(), smf.end());
    // The RIFF length leaves out its own tag and length field, hence the 8 subtracted.
    PutLe32At(b, 4, int32_t(b.size() - 8));
    return b;
  };
  // An odd-length chunk is followed by one byte of padding.
  const std::vector<uint8_t> oddChunk = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  const int32_t whole = int32_t(smf.size());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int imported;
  };
  const Case cases[] = {
      {"plain", smf, 1},
      {"rmid", riff("RMID", {}, whole), 1},
      {"rmid after a padded chunk", riff("RMID", oddChunk, whole), 1},
      {"wave form", riff("WAVE", {}, whole), 0},
      {"data past the end", riff("RMID", {}, whole + 1), 0},
  };
  auto bare = NewSong();
  ASSERT_EQ(1, ImportMidiFile(*bare, DataPath("format1_tracks.mid").c_str()));
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The plain file is written under this name as well, so the contents and not the extension
    // must decide how it is read.
    const std::string path = folder / "song.rmi";
    WriteBytes(path, c.bytes);
    auto song = NewSong();
    FileFailure why = FileFailure::None;
    ASSERT_EQ(c.imported, ImportMidiFile(*song, path.c_str(), &why));
    if (!c.imported) {
      EXPECT_EQ(FileFailure::NotMidiFile, why);
      continue;
    }
    // The bare import serves as the reference, so a wrapped file must store the same content
    // without the expected events being listed again.
    EXPECT_EQ(DescribeStoredContent(*bare), DescribeStoredContent(*song));
    EXPECT_EQ(bare->GetSongEnd(), song->GetSongEnd());
  }
}

TEST(SmfImport, TracksTheFileStartsWithoutProgramOrPanGetThoseOfAGeneralMidiStart) {
  // Channel 2 plays without program or pan, channel 5 sets both at its start, channel 7 sets
  // its program only later; track 3 is not played.
  auto song = NewSong();
  // The first six events fall at tick 0. Delta 0x10 puts channel 7's program change at tick 16,
  // and delta 0x60 puts the note-offs at 112. Program changes carry one data byte, the other
  // messages here two.
  ASSERT_EQ(1, Import(*song, Smf(0, 480, {{0x00, 0x91, 60, 100, 0x00, 0xC4, 40, 0x00, 0xB4, 10, 20, 0x00, 0x94, 62, 90,
                                            0x00, 0x96, 64, 80, 0x10, 0xC6, 50, 0x60, 0x81, 60, 0, 0x00, 0x84, 62, 0,
                                            0x00, 0x86, 64, 0}})));
  struct Case {
    // Track 3 shows what a new song holds, program 4 and pan 63. The played tracks 1 and 6 get 0
    // and 64 in their place, and track 4 has its program from the change at tick 0.
    int track, program, pan;
  } cases[] = {{1, 0, 64}, {4, 40, 63}, {6, 0, 64}, {3, 4, 63}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.program, song->GetProgramAt(c.track, 0)) << c.track;
    // No pan event can hold -1, so a track without one fails the check.
    int pan = -1;
    // Runs to the end of the track's own list without stopping at a match, so the last pan in it
    // is the one compared.
    for (const CObjectEvent* e = song->lists.trackEventHead[c.track]; e; e = e->next) {
      if (e->GetStatus() == kStatusControlChange && static_cast<const CObjectEventControlChange*>(e)->controller == 10)
        pan = static_cast<const CObjectEventControlChange*>(e)->value;
    }
    // The file's own pan stays in its sequence, after the track's, so the track keeps the new song's.
    EXPECT_EQ(c.pan, pan) << c.track;
  }
  // The change at tick 16 is in force by now, while at tick 0 the same track still had program 0.
  EXPECT_EQ(50, song->GetProgramAt(6, 100));
}
