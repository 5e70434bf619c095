// An imported file exports as it was: its note-offs keep their velocity, and the tracks get no
// program, volume or pan at tick 0 that the file did not set, while the user leaves them as the
// import did. Both are kept by the song file's addition, which a song without them never writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/qrl_addition.h"
#include "files/qrl_file.h"
#include "files/qrl_imported_start_chunk.h"
#include "files/qrl_release_velocity_chunk.h"
#include "files/smf_export.h"
#include "files/smf_import.h"
#include "files_test_support.h"
#include "model/name_tables.h"

using namespace files_test;

namespace {

using Bytes = std::vector<uint8_t>;

// A format 1 file of one chunk per channel 0–2, each a note of key 60 + channel; channel 0's
// note-off has velocity 64, the others none (a note-on of velocity 0, a note-off of velocity 0).
Bytes ThreeTracks() {
  Bytes b{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0x01, 0xE0};
  const Bytes offs[3] = {{0x80, 60, 64}, {0x91, 61, 0}, {0x82, 62, 0}};
  for (uint8_t c = 0; c < 3; ++c) {
    Bytes body{0x00, uint8_t(0x90 | c), uint8_t(60 + c), 100, 0x83, 0x60};
    body.insert(body.end(), offs[c].begin(), offs[c].end());
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    b.insert(b.end(), {'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(body.size())});
    b.insert(b.end(), body.begin(), body.end());
  }
  return b;
}

std::unique_ptr<CSong> Imported() {
  auto song = NewSong();
  const Bytes file = ThreeTracks();
  EXPECT_EQ(1, ImportMidiBytes(*song, file.data(), file.size(), "/x/three.mid"));
  return song;
}

Bytes Saved(const CSong& song) {
  Bytes bytes;
  EXPECT_EQ(1, SaveSongBytes(song, bytes));
  return bytes;
}

bool Holds(const Bytes& bytes, const char* tag) { return std::search(bytes.begin(), bytes.end(), tag, tag + 4) != bytes.end(); }

// The channel messages of tick 0 other than notes, as "status channel data1 data2".
std::vector<std::string> StartSettings(const std::string& path) {
  std::vector<std::string> lines;
  for (const ReadEvent& e : ReadWithMido(path).events) {
    if (e.kind == "channel" && e.tick == 0 && e.status != 0x90 && e.status != 0x80)
      lines.push_back(std::to_string(e.status) + " " + std::to_string(e.channel) + " " + std::to_string(e.data1) +
                      (e.data2 >= 0 ? " " + std::to_string(e.data2) : ""));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

const CObjectEventNote* FirstNote(const CSong& song, int track) {
  for (const CSequence* s = song.lists.sequenceHead; s; s = s->next) {
    if (s->track != track) continue;
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next)
      if (e->GetStatus() == kStatusNote) return static_cast<const CObjectEventNote*>(e);
  }
  return nullptr;
}

}  // namespace

TEST(ImportedFileExport, ReleaseVelocitiesAndStartsLiveInTheAdditionOnly) {
  auto song = Imported();
  ASSERT_NE(nullptr, FirstNote(*song, 0));
  EXPECT_EQ(64, FirstNote(*song, 0)->releaseVelocity);
  EXPECT_EQ(0, FirstNote(*song, 1)->releaseVelocity);
  EXPECT_EQ(0, FirstNote(*song, 2)->releaseVelocity);
  const Bytes with = Saved(*song);
  EXPECT_TRUE(Holds(with, "RVEL"));
  EXPECT_TRUE(Holds(with, "IMST"));

  auto loaded = NewSong();
  ASSERT_EQ(1, LoadSongBytes(*loaded, with.data(), with.size(), "/x/three.qrl"));
  EXPECT_EQ(64, FirstNote(*loaded, 0)->releaseVelocity);
  EXPECT_EQ(0, FirstNote(*loaded, 1)->releaseVelocity);
  for (int t = 0; t < kTrackCount; ++t) {
    SCOPED_TRACE(t);
    // The file's tracks start as a General MIDI file does, the others as a new song's.
    const CSong::ImportedStart want = t < 3 ? CSong::ImportedStart{0, 100, 64, 1}
                                            : CSong::ImportedStart{int8_t(kDefaultTrackPrograms[t]), 100, 63, 0};
    EXPECT_EQ(want.program, loaded->importedStart[t].program);
    EXPECT_EQ(want.volume, loaded->importedStart[t].volume);
    EXPECT_EQ(want.pan, loaded->importedStart[t].pan);
    EXPECT_EQ(want.played, loaded->importedStart[t].played);
  }
  EXPECT_EQ(with, Saved(*loaded));

  // Without them the song saves what today's layout holds, which is the file's first part: a
  // reader of that layout opens the same song.
  for (CSequence* s = loaded->lists.sequenceHead; s; s = s->next)
    for (CObjectEvent* e = s->firstEvent; e; e = e->next)
      if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->releaseVelocity = 0;
  for (CSong::ImportedStart& start : loaded->importedStart) start = {};
  const Bytes without = Saved(*loaded);
  EXPECT_FALSE(Holds(without, "RVEL"));
  EXPECT_FALSE(Holds(without, "IMST"));
  ASSERT_LT(without.size(), with.size());
  auto layout = [](const Bytes& b) { return Bytes(b.begin(), std::search(b.begin(), b.end(), kQrlAdditionMarker, kQrlAdditionMarker + 8)); };
  EXPECT_EQ(layout(without), layout(with));
}

TEST(ImportedFileExport, DamagedPayloadsAreRefused) {
  // The song of ThreeTracks: three sequences, each of one note (event 0).
  struct Case {
    const char* what;
    bool (*load)(CSong&, ByteReader&);
    std::vector<int32_t> words;
    bool answer;
  };
  const Case cases[] = {
      {"release: one per sequence", LoadReleaseVelocityChunk, {3, 0, 0, 64, 1, 0, 1, 2, 0, 127}, true},
      {"release: velocity 0", LoadReleaseVelocityChunk, {1, 0, 0, 0}, false},
      {"release: velocity 128", LoadReleaseVelocityChunk, {1, 0, 0, 128}, false},
      {"release: no such event", LoadReleaseVelocityChunk, {1, 0, 1, 64}, false},
      {"release: no such sequence", LoadReleaseVelocityChunk, {1, 3, 0, 64}, false},
      {"release: out of order", LoadReleaseVelocityChunk, {2, 1, 0, 64, 0, 0, 64}, false},
      {"release: one note twice", LoadReleaseVelocityChunk, {2, 0, 0, 64, 0, 0, 64}, false},
      {"release: count past the payload", LoadReleaseVelocityChunk, {2, 0, 0, 64}, false},
      {"start: two tracks", LoadImportedStartChunk, {2, 0, 0, 100, 64, 1, 15, -1, -1, 3, 0}, true},
      {"start: track 16", LoadImportedStartChunk, {1, 16, 0, 100, 64, 1}, false},
      {"start: tracks not rising", LoadImportedStartChunk, {2, 4, 0, 100, 64, 1, 4, 0, 100, 64, 1}, false},
      {"start: value 128", LoadImportedStartChunk, {1, 0, 128, 100, 64, 1}, false},
      {"start: value −2", LoadImportedStartChunk, {1, 0, 0, -2, 64, 1}, false},
      {"start: played 2", LoadImportedStartChunk, {1, 0, 0, 100, 64, 2}, false},
      {"start: count past the payload", LoadImportedStartChunk, {2, 0, 0, 100, 64, 1}, false},
  };
  for (const Case& c : cases) {
    auto song = Imported();
    QrlChunkOut out;
    for (int32_t w : c.words) out.Word(w);
    ByteReader in(out.Data().data(), out.Data().size());
    EXPECT_EQ(c.answer, c.load(*song, in)) << c.what;
  }
}

TEST(ImportedFileExport, StartSettingsTheUserChangedAreWrittenAndASongMadeHereWritesAll) {
  if (!MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed";
  ScratchFolder folder;
  const std::string out = folder / "out.mid";
  auto song = Imported();
  ASSERT_EQ(1, ExportMidiFile(*song, out.c_str(), kExportFormat1));
  EXPECT_EQ(std::vector<std::string>{}, StartSettings(out));
  // The note-offs: 64 as a note-off, none as today's note-on of velocity 0.
  std::vector<std::string> offs;
  for (const ReadEvent& e : ReadWithMido(out).events)
    if (e.kind == "channel" && e.tick == 480) offs.push_back(std::to_string(e.status) + " " + std::to_string(e.data2));
  EXPECT_EQ((std::vector<std::string>{"128 64", "144 0", "144 0"}), offs);

  // Format 0 holds every track's settings in one chunk: those of the tracks the file did not play
  // are left out too, until such a track holds music.
  ASSERT_EQ(1, ExportMidiFile(*song, out.c_str(), kExportFormat0));
  EXPECT_EQ(std::vector<std::string>{}, StartSettings(out));
  SequenceHeader seven;
  seven.track = 7;
  seven.endTick = 480;
  song->AddNote(song->AddSequence(seven))->endTick = 240;
  ASSERT_EQ(1, ExportMidiFile(*song, out.c_str(), kExportFormat0));
  EXPECT_EQ((std::vector<std::string>{"176 7 10 63", "176 7 7 100", "192 7 " + std::to_string(kDefaultTrackPrograms[7])}),
            StartSettings(out));

  song->SetTrackProgram(0, 0, 5);   // another instrument
  song->ChangeTrackVolume(1, -20);  // the mixer's fader
  song->ToggleTrackBalanceOn(2);    // the mixer's balance
  ASSERT_EQ(1, ExportMidiFile(*song, out.c_str(), kExportFormat1));
  EXPECT_EQ((std::vector<std::string>{"176 1 7 80", "176 2 10 63", "176 7 10 63", "176 7 7 100", "192 0 5",
                                      "192 7 " + std::to_string(kDefaultTrackPrograms[7])}),
            StartSettings(out));

  // A track played on another track's channel: both tracks' settings are written.
  auto shared = Imported();
  shared->tracks[2].channel = 1;
  ASSERT_EQ(1, ExportMidiFile(*shared, out.c_str(), kExportFormat1));
  EXPECT_EQ((std::vector<std::string>{"176 1 10 64", "176 1 10 64", "176 1 7 100", "176 1 7 100", "192 1 0",
                                      "192 1 0"}),
            StartSettings(out));

  // Into a song that already holds music the file's tracks are not the song's start, and a song
  // made here writes every played track's settings, as always.
  auto made = NewSong();
  SequenceHeader header;
  header.track = 3;
  header.endTick = 480;
  CObjectEventNote* note = made->AddNote(made->AddSequence(header));
  note->endTick = 240;
  const Bytes file = ThreeTracks();
  ASSERT_EQ(1, ImportMidiBytes(*made, file.data(), file.size(), "/x/three.mid"));
  ASSERT_EQ(1, ExportMidiFile(*made, out.c_str(), kExportFormat1));
  EXPECT_EQ((std::vector<std::string>{"176 0 10 64", "176 0 7 100", "176 1 10 64", "176 1 7 100", "176 2 10 64",
                                      "176 2 7 100", "176 3 10 63", "176 3 7 100", "192 0 0", "192 1 0",
                                      "192 2 0", "192 3 4"}),
            StartSettings(out));
}
