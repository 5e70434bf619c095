/*
 * Saves songs, then reads, patches or cuts the bytes and loads them again, to pin down the fixed
 * layout, the round trip, the refusals with their reasons, the clamping and the addition's
 * contents. BuildRichSong supplies a song with varied content, SavedBytes its file, and Walk the
 * offsets that depend on stored counts, so a test can damage one exact word. Walk trusts those
 * counts and must be given bytes before they are damaged. Loads go into a NewSong, which has
 * content of its own, so that a song left untouched can be told from one that was cleared.
 */
#include "files/qrl_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>

#include "files_test_support.h"
#include "files/qrl_addition.h"

using namespace files_test;

namespace {

// Offsets of the variable parts of a song file, found by walking it.
struct Layout {
  size_t tempoCount = 0, signatureCount = 0, firstSignature = 0;
  // Each offset is that of the track's event count; its first record starts 4 bytes later.
  size_t trackEvents[kTrackCount] = {};
  // The three offsets after sequenceCount mean something only when that count is not 0.
  size_t sequenceCount = 0, firstSequence = 0, firstSequenceEventCount = 0, firstSequenceEvent = 0;
};

// Sizes include the status word. An unknown status counts as that word alone, which is also how
// the loader treats one inside a sequence.
size_t RecordSize(int32_t status) {
  switch (status) {
    case 0x90: return 24;
    case 0xA0: case 0xB0: case 0xE0: return 20;
    case 0xC0: case 0xD0: return 16;
    default: return 4;
  }
}

// Follows the counts without checking bounds. For a new song, one tempo puts the signature count
// at 436 + 4 + 8 = 448, and one signature puts track 0's event count at 452 + 8 = 460.
Layout Walk(const std::vector<uint8_t>& b) {
  Layout l;
  // Magic, version, 66 parameter words, metronome block, and 8 bytes for each of 16 tracks: 436 in
  // all.
  l.tempoCount = 8 + 4 + 264 + 32 + 128;
  l.signatureCount = l.tempoCount + 4 + 8 * size_t(Le32At(b, l.tempoCount));
  l.firstSignature = l.signatureCount + 4;
  size_t at = l.firstSignature + 8 * size_t(Le32At(b, l.signatureCount));
  for (int t = 0; t < kTrackCount; ++t) {
    l.trackEvents[t] = at;
    const int32_t n = Le32At(b, at);
    at += 4;
    for (int32_t i = 0; i < n; ++i) at += RecordSize(Le32At(b, at));
  }
  l.sequenceCount = at;
  l.firstSequence = at + 4;
  // The sequence's own header takes 276 bytes, its track number first, before the event count.
  l.firstSequenceEventCount = l.firstSequence + 276;
  l.firstSequenceEvent = l.firstSequenceEventCount + 4;
  return l;
}

// Parameters start behind the magic and the version: word 11, the selected track, is at byte 56,
// and the last one, word 65, at 272, just before the metronome block at 276.
constexpr size_t Param(int word) { return 12 + 4 * size_t(word); }

// A song that uses every stored field: view and mixer settings, tempos, signatures, track
// events, sequences with every event kind (in list order different from tick order), marks,
// flags and Windows-1252 names.
void BuildRichSong(CSong& song) {
  // The tests pass a CSong straight from make_unique rather than from NewSong, so the starting
  // state has to be set here.
  song.Reset();
  song.ChangeZoom(5);
  song.ChangeTrackHeight(15);
  song.SetScrollX(-120);
  song.SetScrollY(-50);
  song.SetNoteGrid(2);
  song.ChangeLocatorStart(960);
  song.ChangeLocatorEnd(3840);
  song.SetSelectedTrack(3);
  song.ChangeTrackVolume(3, -20);
  song.ChangeTrackBalance(4, 30);
  song.ToggleTrackBalanceOn(4);
  song.ToggleTrackMute(5);
  song.SetMetronomeOn(1);
  song.SetIncludeInfo(0);
  song.metronome.barNote = 76;
  song.SetTempo(960, 90);
  song.SetTempo(3840, 200);
  // The second byte is a power of two, as in a MIDI time signature: 3 and 2 mean 3/4.
  const uint8_t threeFour[4] = {3, 2, 24, 8};
  song.SetTimeSignature(1920, threeFour);
  song.SetTrackProgram(2, 960, 40);
  song.SetTrackController(64, 2, 480, 127);
  song.SetInfoText(kMetaMarker, "Refrain", 7);

  SequenceHeader header;
  header.track = 0;
  header.startTick = 0;
  header.endTick = 3840;
  header.selected = 1;
  std::strcpy(header.name, "Basse \xE9t\xE9 \x80");
  CSequence* a = song.AddSequence(header);
  // The later note is added first, so a save or load that sorted by tick would show.
  // DamagedFilesAreRefused relies on this order: it expects a note as the first record and the key
  // pressure after two notes, 48 bytes on. Put new events behind these.
  CObjectEventNote* late = song.AddNote(a);
  late->tick = 1920; late->endTick = 2400; late->note = 40; late->velocity = 90; late->selected = 1;
  CObjectEventNote* early = song.AddNote(a);
  early->tick = 0; early->endTick = 480; early->note = 43; early->velocity = 127;
  CObjectEventKeyAfterTouch* k = song.AddKeyPressure(a);
  k->tick = 10; k->note = 43; k->pressure = 77; k->mark = 5;
  CObjectEventControlChange* cc = song.AddControlChange(a);
  cc->tick = 20; cc->controller = 1; cc->value = 64; cc->mark = -3;
  song.IndexControllerEvent(cc, a->track);
  CObjectEventProgramChange* pc = song.AddProgramChange(a);
  pc->tick = 30; pc->program = 33;
  song.IndexControllerEvent(pc, a->track);
  CObjectEventChannelPressure* cp = song.AddChannelPressure(a);
  cp->tick = 40; cp->pressure = 12;
  CObjectEventPitchBend* pb = song.AddPitchBend(a);
  // Four different bytes, so a mark cut short or stored in another byte order would not come back
  // equal.
  pb->tick = 50; pb->lsb = 127; pb->msb = 0; pb->mark = 0x12345678;

  // The same header is used again for each sequence, so a field that is not set here keeps the
  // value of the one before.
  header.track = 9;
  header.startTick = 1920;
  header.endTick = 5760;
  header.selected = 0;
  header.takeFlag = 1;
  // 255 characters and the terminator: the longest name the 256 bytes can hold.
  std::memset(header.name, 'x', 255);
  header.name[0] = '\xC0';
  header.name[255] = '\0';
  CSequence* b = song.AddSequence(header);
  CObjectEventNote* drum = song.AddNote(b);
  drum->tick = 1920; drum->endTick = 1921; drum->note = 36; drum->velocity = 1;

  header.track = 0;  // a second sequence on track 0, after the one on track 9
  header.startTick = 7680;
  header.endTick = 9600;
  header.takeFlag = 0;
  std::strcpy(header.name, "Reprise");
  song.AddSequence(header);  // no events
}

// Saving is not neutral for the song: a successful save clears its modified flag and sets its file
// path.
std::vector<uint8_t> SavedBytes(CSong& song, const ScratchFolder& folder, const char* name = "song.qrl") {
  EXPECT_EQ(1, Save(song, (folder / name).c_str()));
  return ReadBytes(folder / name);
}

int LoadBytes(CSong& song, const std::vector<uint8_t>& bytes) {
  return LoadSongBytes(song, bytes.data(), bytes.size(), "/x/test.qrl");
}

// A new song has tempos, signatures, a text and track events, so empty lists show that the load
// cleared it. Of the track lists, only track 0's is looked at.
bool IsCleared(const CSong& song) {
  return !song.lists.tempoHead && !song.lists.signatureHead && !song.lists.sequenceHead && !song.lists.infoTextHead &&
         !song.lists.trackEventHead[0] && !song.lists.indexHead;
}

}  // namespace

TEST(QrlFile, NewSongIs1424BytesInTheDocumentedLayout) {
  ScratchFolder folder;
  auto song = NewSong();
  // Set first, so that the 0 expected at the end shows that the save cleared the flag.
  song->SetModified();
  const std::vector<uint8_t> b = SavedBytes(*song, folder);
  ASSERT_EQ(1424u, b.size());
  EXPECT_EQ(0, std::memcmp(b.data(), "QUORLA  ", 8));
  // Read as a little-endian word, this version is 0x01000000; the refusal tests write 0x02000000
  // in its place.
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 1}), std::vector<uint8_t>(b.begin() + 8, b.begin() + 12));
  EXPECT_EQ(480, Le32At(b, Param(0)));
  EXPECT_EQ(228480, Le32At(b, Param(9)));
  EXPECT_EQ(16, Le32At(b, Param(10)));
  EXPECT_EQ(-1, Le32At(b, Param(11)));
  // The 16 volumes fill words 12 to 27, and the balances follow from word 28.
  EXPECT_EQ(100, Le32At(b, Param(12 + 15)));  // volume of track 15
  EXPECT_EQ(63, Le32At(b, Param(28)));        // balance of track 0
  EXPECT_EQ(1, Le32At(b, Param(65)));         // include info
  EXPECT_EQ(40, Le32At(b, 276 + 8));          // metronome bar note
  EXPECT_EQ(15, Le32At(b, 308 + 8 * 15));     // channel of track 15
  const Layout l = Walk(b);
  EXPECT_EQ(1, Le32At(b, l.tempoCount));
  EXPECT_EQ(0, Le32At(b, l.tempoCount + 4));
  EXPECT_EQ(120, Le32At(b, l.tempoCount + 8));
  EXPECT_EQ(1, Le32At(b, l.signatureCount));
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 4, 2, 24, 8}),
            std::vector<uint8_t>(b.begin() + long(l.firstSignature), b.begin() + long(l.firstSignature) + 8));
  // Track 1: volume, pan, program 33, as records of 20, 20 and 16 bytes.
  const size_t t1 = l.trackEvents[1];
  EXPECT_EQ(3, Le32At(b, t1));
  // Words run status, tick, controller or program, then the value for a controller, and a last
  // word that is 0 here. Five, five and four words make the 20, 20 and 16 bytes.
  const int32_t expected[] = {0xB0, 0, 7, 100, 0, 0xB0, 0, 10, 63, 0, 0xC0, 0, 33, 0};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(expected[i], Le32At(b, t1 + 4 + 4 * i)) << i;
  // With no sequence the count is the last word of the file, so this also shows that no addition
  // follows.
  EXPECT_EQ(l.sequenceCount, b.size() - 4);
  EXPECT_EQ(0, Le32At(b, l.sequenceCount));
  EXPECT_EQ(0, song->GetModified());
  EXPECT_STREQ((folder / "song.qrl").c_str(), song->GetFilePath());
}

// The target is a new song with its own tempo, signature and text, so loading has to replace
// content, not add to it. Comparing the bytes of a second save also catches differences that
// DescribeStoredContent might not list.
TEST(QrlFile, SaveThenLoadKeepsEveryStoredFieldAndOrder) {
  ScratchFolder folder;
  auto source = std::make_unique<CSong>();
  BuildRichSong(*source);
  const std::vector<uint8_t> first = SavedBytes(*source, folder, "a.qrl");

  auto loaded = NewSong();
  ASSERT_EQ(1, Load(*loaded, (folder / "a.qrl").c_str()));
  EXPECT_EQ(DescribeStoredContent(*source), DescribeStoredContent(*loaded));
  EXPECT_EQ(1, loaded->GetModified());  // the setters mark it until it is saved
  EXPECT_STREQ((folder / "a.qrl").c_str(), loaded->GetFilePath());
  // Texts are kept in the addition: the new song's text and the marker.
  EXPECT_EQ("R\xE9" "alis\xE9 avec QUORLA 1.0", InfoText(*loaded, kMetaText));
  EXPECT_EQ("Refrain", InfoText(*loaded, kMetaMarker));
  // The loaded program changes are indexed again for their tracks.
  EXPECT_EQ(33, loaded->GetProgramAt(0, 30));
  EXPECT_EQ(40, loaded->GetProgramAt(2, 960));
  // The sequence on track 9, whose name fills its whole field.
  const CSequence* second = loaded->lists.sequenceHead->next;
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(255u, std::strlen(second->name));

  // Saving what was loaded gives the same bytes.
  EXPECT_EQ(first, SavedBytes(*loaded, folder, "b.qrl"));
}

TEST(QrlFile, DamagedFilesAreRefused) {
  ScratchFolder folder;
  auto source = std::make_unique<CSong>();
  BuildRichSong(*source);
  const std::vector<uint8_t> good = SavedBytes(*source, folder);
  // The damage below changes values but not the size, so offsets taken once from the good file
  // hold for every copy.
  const Layout l = Walk(good);
  ASSERT_EQ(0x90, Le32At(good, l.firstSequenceEvent));  // the walk found the first note

  struct Case {
    const char* what;
    bool songUntouched;  // refused before anything was read into the song
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Captures by value, because the returned function runs after the parameters at and v are gone.
  const auto word = [](size_t at, int32_t v) { return [=](std::vector<uint8_t>& b) { PutLe32At(b, at, v); }; };
  // Record offsets count from the status word: the tick is at +4, a note's key at +8 and its
  // velocity at +12. In the track cases the base is the event count, 4 bytes earlier, so the tick
  // is at +8 and the controller at +12.
  const Case cases[] = {
      {"magic in lower case", true, [](std::vector<uint8_t>& b) { std::memcpy(b.data(), "quorla  ", 8); }},
      {"other version", true, word(8, 0x02000000)},
      {"track count 15", false, word(Param(10), 15)},
      {"ticks per quarter 0", false, word(Param(0), 0)},
      {"ticks per quarter beyond 16 bits", false, word(Param(0), 0x10000)},
      {"zoom 0", false, word(Param(1), 0)},
      {"track height negative", false, word(Param(2), -4)},
      {"selected track 16", false, word(Param(11), 16)},
      {"metronome channel 16", false, word(276 + 16, 16)},
      {"metronome note 128", false, word(276 + 8, 128)},
      {"track channel 16", false, word(308, 16)},
      {"tempo count beyond the file", false, word(l.tempoCount, 0x7FFFFFFF)},
      {"negative tempo count", false, word(l.tempoCount, -1)},
      {"signature numerator 0", false, [&](std::vector<uint8_t>& b) { b[l.firstSignature + 4] = 0; }},
      {"signature denominator beyond a 64th", false, [&](std::vector<uint8_t>& b) { b[l.firstSignature + 5] = 40; }},
      {"track event count beyond the file", false, word(l.trackEvents[0], 100000000)},
      {"note record in a track list", false, word(l.trackEvents[0] + 4, 0x90)},
      {"track controller 200", false, word(l.trackEvents[0] + 12, 200)},
      {"track event at a negative tick", false, word(l.trackEvents[0] + 8, -1)},
      {"sequence count beyond the file", false, word(l.sequenceCount, 1000000)},
      {"sequence on track 16", false, word(l.firstSequence, 16)},
      {"sequence on track -1", false, word(l.firstSequence, -1)},
      {"sequence event count beyond the file", false, word(l.firstSequenceEventCount, 0x40000000)},
      {"note key 128", false, word(l.firstSequenceEvent + 8, 128)},
      {"note velocity -1", false, word(l.firstSequenceEvent + 12, -1)},
      {"key pressure 300", false, word(l.firstSequenceEvent + 48 + 12, 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy and a new song for each case, so that one damage cannot cause the refusal of the
    // next.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    auto song = NewSong();
    const auto before = DescribeStoredContent(*song);
    EXPECT_EQ(0, LoadBytes(*song, bytes));
    // Magic and version are checked before the song is touched. Damage found later leaves an empty
    // song, not a half-loaded one.
    if (c.songUntouched) {
      EXPECT_EQ(before, DescribeStoredContent(*song));
    } else {
      EXPECT_TRUE(IsCleared(*song));
    }
    EXPECT_STREQ("", song->GetFilePath());
  }
}

TEST(QrlFile, RefusalsSayWhy) {
  ScratchFolder folder;
  auto source = NewSong();
  const std::vector<uint8_t> good = SavedBytes(*source, folder);
  const auto word = [](size_t at, int32_t v) { return [=](std::vector<uint8_t>& b) { PutLe32At(b, at, v); }; };
  // A cut at 10 leaves two of the four version bytes; a cut at 100 ends inside the parameters,
  // which run from 12 to 276.
  const auto cut = [](size_t size) { return [=](std::vector<uint8_t>& b) { b.resize(size); }; };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    FileFailure why;
  };
  const Case cases[] = {
      {"a MIDI file", [](std::vector<uint8_t>& b) { std::memcpy(b.data(), "MThd\0\0\0\6", 8); }, FileFailure::NotSongFile},
      {"other version", word(8, 0x02000000), FileFailure::UnsupportedVersion},
      {"cut before the version", cut(10), FileFailure::TruncatedFile},
      {"cut in the parameters", cut(100), FileFailure::TruncatedFile},
      {"track count 15", word(Param(10), 15), FileFailure::DamagedFile},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const std::string path = folder / "f.qrl";
    // Goes through a real file, unlike LoadBytes, so the reason is checked as the path-taking Load
    // reports it.
    WriteBytes(path, bytes);
    auto song = NewSong();
    // Set back for each case, or the reason left by the case before could pass for this one.
    FileFailure why = FileFailure::None;
    EXPECT_EQ(0, Load(*song, path.c_str(), &why)) << c.what;
    EXPECT_EQ(c.why, why) << c.what;
  }
  auto song = NewSong();
  FileFailure why = FileFailure::None;
  EXPECT_EQ(0, Load(*song, (folder / "missing.qrl").c_str(), &why));
  EXPECT_EQ(FileFailure::FileMissing, why);
  EXPECT_EQ(0, Save(*song, (folder / "no/such/folder.qrl").c_str(), &why));
  EXPECT_EQ(FileFailure::FolderMissing, why);
}

TEST(QrlFile, EveryTruncationIsRefused) {
  ScratchFolder folder;
  auto source = std::make_unique<CSong>();
  BuildRichSong(*source);
  const std::vector<uint8_t> good = SavedBytes(*source, folder);
  // Cut just before its addition, the file is one of the fixed layout, which opens.
  const size_t fixedEnd = size_t(std::search(good.begin(), good.end(), kQrlAdditionMarker, kQrlAdditionMarker + 8) - good.begin());
  // If the song had no addition, the search would return the end of the file and the loop would
  // never meet the one cut that opens.
  ASSERT_LT(fixedEnd, good.size());
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
    auto song = NewSong();
    if (n == fixedEnd) {
      EXPECT_EQ(1, LoadBytes(*song, cut));
      continue;
    }
    // Stops at the first wrong length, as the same mistake could otherwise be reported for a long
    // run of lengths.
    ASSERT_EQ(0, LoadBytes(*song, cut)) << n;
    // Before the version word the song is left as it was, after it the song is cleared.
    ASSERT_EQ(n >= 12, IsCleared(*song)) << n;
  }
  auto song = NewSong();
  EXPECT_EQ(1, LoadBytes(*song, good));
  EXPECT_EQ(0, Load(*song, (folder / "missing.qrl").c_str()));
  EXPECT_EQ(0, Load(*song, nullptr));
  EXPECT_EQ(0, Load(*song, folder.path().c_str()));  // a folder is not a file
}

// Out of range is not the same as damaged: zoom 99 becomes 25 and track height 5 becomes 20, while
// zoom 0 and a negative height are refused in DamagedFilesAreRefused.
TEST(QrlFile, ViewValuesAndTemposOutOfRangeAreClamped) {
  ScratchFolder folder;
  auto source = NewSong();
  std::vector<uint8_t> b = SavedBytes(*source, folder);
  const Layout l = Walk(b);
  PutLe32At(b, Param(1), 99);        // zoom
  PutLe32At(b, Param(2), 5);         // track height
  PutLe32At(b, Param(3), 50);        // scroll x
  PutLe32At(b, Param(5), 9);         // note grid
  PutLe32At(b, Param(12), 300);      // volume of track 0
  PutLe32At(b, Param(28 + 1), -5);   // balance of track 1
  PutLe32At(b, Param(61), 7);        // metronome on
  // Past the count word and the point's tick. The lowest tempo is 30 BPM, so 10 is raised to it.
  PutLe32At(b, l.tempoCount + 8, 10);  // 10 BPM
  auto song = NewSong();
  ASSERT_EQ(1, LoadBytes(*song, b));
  EXPECT_EQ(25, song->GetZoom());
  EXPECT_EQ(20, song->GetTrackHeight());
  EXPECT_EQ(0, song->GetScrollX());
  EXPECT_EQ(6, song->GetNoteGrid());
  EXPECT_EQ(127, song->GetTrackVolume(0));
  EXPECT_EQ(0, song->GetTrackBalance(1));
  EXPECT_EQ(1, song->GetMetronomeOn());
  EXPECT_EQ(30, song->GetTempoAt(0));
}

TEST(QrlFile, UnknownSequenceStatusIsALoneSkippedWord) {
  ScratchFolder folder;
  auto source = NewSong();
  SequenceHeader header;
  header.endTick = 480;
  CSequence* s = source->AddSequence(header);
  source->AddNote(s)->note = 61;
  std::vector<uint8_t> b = SavedBytes(*source, folder);
  const Layout l = Walk(b);
  // The stray word counts as an event, so the count must say 2; with 1, the loader would stop
  // before the real note.
  PutLe32At(b, l.firstSequenceEventCount, 2);
  const uint8_t stray[4] = {0x42, 0, 0, 0};
  // Moves the note's record 4 bytes on. A loader that skipped more or less than this one word
  // would read the note from the wrong place and miss key 61.
  b.insert(b.begin() + long(l.firstSequenceEvent), stray, stray + 4);
  auto song = NewSong();
  ASSERT_EQ(1, LoadBytes(*song, b));
  ASSERT_NE(nullptr, song->lists.sequenceHead);
  ASSERT_EQ(1, CountEvents(song->lists.sequenceHead->firstEvent));
  EXPECT_EQ(61, static_cast<CObjectEventNote*>(song->lists.sequenceHead->firstEvent)->note);
}

TEST(QrlFile, FailedSaveKeepsThePreviousFile) {
  ScratchFolder folder;
  const std::string path = folder / "keep.qrl";
  auto small = NewSong();
  // A complete file at the same path, which the failed save must leave byte for byte as it is.
  const std::vector<uint8_t> previous = SavedBytes(*small, folder, "keep.qrl");

  auto big = std::make_unique<CSong>();
  BuildRichSong(*big);
  big->SetModified();
  // Let the file system refuse writes past 1000 bytes, as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  rlimit limited = saved;
  // Even a new song takes 1424 bytes, so this save cannot fit. Only the soft limit is lowered, as
  // a process may raise that again up to its hard limit.
  limited.rlim_cur = 1000;
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
  FileFailure why = FileFailure::None;
  const int result = Save(*big, path.c_str(), &why);
  // Restored before any check, because the limit holds for the whole process and would also hit
  // the files of later tests.
  setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(0, result);
  EXPECT_EQ(FileFailure::FileTooLarge, why);
  EXPECT_EQ(previous, ReadBytes(path));
  EXPECT_EQ(std::vector<std::string>{"keep.qrl"}, folder.Entries());  // no temporary file left
  // The song still counts as unsaved and takes no path from the failed save.
  EXPECT_EQ(1, big->GetModified());
  EXPECT_STREQ("", big->GetFilePath());

  EXPECT_EQ(0, Save(*big, (folder / "no/such/folder.qrl").c_str()));
  EXPECT_EQ(0, Save(*big, nullptr));
  EXPECT_EQ(0, Save(*big, ""));
}

TEST(QrlFile, AnExactTempoIsKeptInTheAdditionAndOnlyThen) {
  ScratchFolder folder;
  auto song = NewSong();
  song->SetTempo(960, 90);
  const size_t wholeSize = SavedBytes(*song, folder).size();
  const std::vector<uint8_t> whole = SavedBytes(*song, folder);
  EXPECT_EQ(whole.end(), std::search(whole.begin(), whole.end(), kQrlAdditionMarker, kQrlAdditionMarker + 8));

  // 60000000 / 90 is 666666.67, so the fixed layout still says 90 BPM. The tempo set as 90 BPM
  // needed no addition; the one set in microseconds does.
  song->GetLists()->tempoTail->SetMicrosecondsPerQuarter(666667);
  const std::vector<uint8_t> exact = SavedBytes(*song, folder);
  // The fixed layout holds the nearest whole BPM; the addition the tempo itself.
  ASSERT_EQ(wholeSize + 12 + 8 + 12, exact.size());
  // The 32 added bytes are marker and size (12), chunk tag and length (8) and three payload words
  // (12). The size word counts only what follows it: 8 + 12 = 20.
  EXPECT_EQ(0, std::memcmp(exact.data() + wholeSize, "QUORLA+ ", 8));
  EXPECT_EQ(20, Le32At(exact, wholeSize + 8));       // the addition's size
  EXPECT_EQ(0, std::memcmp(exact.data() + wholeSize + 12, "TMPO", 4));
  EXPECT_EQ(12, Le32At(exact, wholeSize + 16));
  EXPECT_EQ(1, Le32At(exact, wholeSize + 20));       // one exact point
  EXPECT_EQ(1, Le32At(exact, wholeSize + 24));       // the second of the list
  EXPECT_EQ(666667, Le32At(exact, wholeSize + 28));
  auto loaded = NewSong();
  ASSERT_EQ(1, LoadBytes(*loaded, exact));
  EXPECT_EQ(DescribeStoredContent(*song), DescribeStoredContent(*loaded));
  EXPECT_EQ(666667, loaded->GetLists()->tempoTail->ExactMicroseconds());
  EXPECT_EQ(90, loaded->GetTempoAt(960));
  // Tick 9600 lies well behind the exact point at 960, so a loaded song that timed by the rounded
  // tempo could give another time here.
  EXPECT_EQ(song->TickToMs(TickPosition(9600)).count(), loaded->TickToMs(TickPosition(9600)).count());

  // An index past the tempo list, or falling, is damage.
  for (int32_t index : {2, -1}) {
    // The list has two points, so 0 and 1 are the only indexes that exist.
    std::vector<uint8_t> bad = exact;
    PutLe32At(bad, wholeSize + 24, index);
    auto damaged = NewSong();
    EXPECT_EQ(0, LoadBytes(*damaged, bad)) << index;
  }
}

TEST(QrlFile, InformationTextsAreKeptAndANewSongsTextWritesNothing) {
  ScratchFolder folder;
  auto song = NewSong();
  // Measured before any text is set: the new song's own text takes no space, so growth beyond this
  // size comes from the texts below.
  const size_t fixed = SavedBytes(*song, folder).size();
  song->SetInfoText(kMetaCopyright, "(C) Moi", 7);
  song->SetInfoText(kMetaText, "Un texte", 8);
  // Unlike the two texts above, this one has a tick of its own, which must survive as well.
  song->AddKeptMetaEvent(kMetaLyric, 480, reinterpret_cast<const uint8_t*>("la"), 2);
  const std::vector<uint8_t> b = SavedBytes(*song, folder);
  ASSERT_GT(b.size(), fixed);
  auto loaded = NewSong();
  ASSERT_EQ(1, LoadBytes(*loaded, b));
  EXPECT_EQ("(C) Moi", InfoText(*loaded, kMetaCopyright));
  EXPECT_EQ("Un texte", InfoText(*loaded, kMetaText));
  EXPECT_EQ("la", InfoText(*loaded, kMetaLyric));
  EXPECT_EQ(480, loaded->lists.infoTextTail->tick);
  EXPECT_EQ(b, SavedBytes(*loaded, folder, "again.qrl"));

  // Without any text, the load must not give back the new song's one.
  song->SetInfoText(kMetaCopyright, nullptr, 0);
  song->SetInfoText(kMetaText, nullptr, 0);
  song->SetInfoText(kMetaLyric, nullptr, 0);
  // A null text removes the entry, so the song saved next really has none.
  ASSERT_EQ(nullptr, song->lists.infoTextHead);
  auto empty = NewSong();
  ASSERT_EQ(1, LoadBytes(*empty, SavedBytes(*song, folder)));
  EXPECT_EQ(nullptr, empty->lists.infoTextHead);
}
