// What a Standard MIDI File holds survives import, a save and load as a song file, and export:
// each small file below, made here, is read by an independent reader (mido, through
// smf_dump.py) before and after, event by event in time order. The export may add only what
// every song holds (the 4/4 signature, 120 BPM, and track names), never lose or change anything:
// neither a program, volume, pan or text that the file did not have, nor a note-off's velocity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "files/smf_import.h"
#include "files_test_support.h"
#include "round_trip_support.h"

using namespace files_test;

namespace {

using Bytes = std::vector<uint8_t>;

// A track chunk from (delta, bytes) pairs, ended by end-of-track.
Bytes Track(std::initializer_list<std::pair<uint32_t, Bytes>> events) {
  Bytes body;
  for (const auto& [delta, bytes] : events) {
    uint32_t v = delta;
    uint8_t q[5];
    int n = 0;
    q[n++] = v & 0x7F;
    while (v >>= 7) q[n++] = 0x80 | (v & 0x7F);
    while (n) body.push_back(q[--n]);
    body.insert(body.end(), bytes.begin(), bytes.end());
  }
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  Bytes chunk{'M', 'T', 'r', 'k', uint8_t(body.size() >> 24), uint8_t(body.size() >> 16), uint8_t(body.size() >> 8),
              uint8_t(body.size())};
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

Bytes File(int format, std::initializer_list<Bytes> tracks, int division = 480) {
  Bytes b{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), 0, uint8_t(tracks.size()), uint8_t(division >> 8),
          uint8_t(division)};
  for (const Bytes& t : tracks) b.insert(b.end(), t.begin(), t.end());
  return b;
}

Bytes Meta(uint8_t type, const std::string& text) {
  Bytes b{0xFF, type, uint8_t(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

Bytes Tempo(uint32_t us) { return {0xFF, 0x51, 3, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)}; }

struct Case {
  const char* what;
  Bytes file;
  std::vector<std::string> added = {};  // what the export may add, besides the song's defaults
  std::vector<std::string> lost = {};
};

std::vector<Case> Cases() {
  return {
      {"exact tempi: 90.0 and 120.5 BPM as a file writes them",
       File(1, {Track({{0, Tempo(666667)}, {960, Tempo(497925)}}),
                Track({{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}, {960, {0x90, 62, 90}}, {480, {0x80, 62, 0}}})})},
      {"whole tempi stay whole",
       File(0, {Track({{0, Tempo(500000)}, {0, {0x90, 60, 100}}, {480, Tempo(666666)}, {0, {0x80, 60, 0}}})})},
      // The song holds notes with their ends, so the ended note gets its note-off where the strike
      // ends it, as the synthesizer heard it.
      {"a key struck again before its note-off",
       File(0, {Track({{0, {0x90, 60, 100}}, {480, {0x90, 60, 90}}, {480, {0x80, 60, 0}}})}),
       {"500000 channel note_off 0 60 0"}},
      // Struck twice on one tick, both sound until the note-off, which ends both: each gets its own.
      {"a key struck twice on one tick",
       File(0, {Track({{0, {0x91, 64, 100}}, {0, {0x91, 64, 90}}, {480, {0x91, 64, 0}}})}),
       {"500000 channel note_off 1 64 0"}},
      // Release velocities: a note-off's own, none for a note-on of velocity 0, each note of a key
      // struck twice on one tick ending with the one note-off's; through running status too.
      {"note-offs with and without a release velocity",
       File(0, {Track({{0, {0x90, 60, 100}}, {0, {0x90, 64, 100}}, {0, {0x92, 67, 90}}, {0, {0x92, 67, 80}},
                       {480, {0x80, 60, 64}}, {0, {64, 127}}, {0, {0x90, 72, 90}}, {0, {0x82, 67, 1}},
                       {240, {0x90, 72, 0}}})}),
       {"500000 channel note_off 2 67 1"}},
      // What the file sets at tick 0 comes back once, what it does not set is not added: the
      // program, volume and pan the import gives its tracks are those of the file or of a
      // General MIDI start.
      {"programs, volumes and pans at the start on some tracks only",
       File(1, {Track({{0, Tempo(500000)}}),
                Track({{0, {0xC0, 40}}, {0, {0xB0, 7, 90}}, {0, {0xB0, 10, 20}}, {0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}}),
                Track({{0, {0xB1, 7, 110}}, {0, {0x91, 62, 100}}, {480, {0x81, 62, 0}}, {0, {0xC1, 12}}}),
                Track({{0, {0x99, 36, 100}}, {480, {0xB9, 10, 100}}, {0, {0x89, 36, 0}}})})},
      {"texts, copyright, .kar words, lyrics, markers and cue points at their ticks",
       File(1, {Track({{0, Meta(2, "(C) 2024 Moi")}, {0, Meta(1, "@KMIDI KARAOKE FILE")}, {0, Meta(6, "Intro")},
                       {480, Meta(7, "Porte")}, {480, Meta(6, "Couplet")}}),
                Track({{0, Meta(3, "Words")}, {0, Meta(1, "@TChanson")}, {240, Meta(5, "Il ")}, {0, Meta(1, "/Il ")},
                       {240, Meta(5, "\xE9tait")}, {0, Meta(1, "\xE9tait")}}),
                Track({{0, Meta(3, "Piano")}, {0, {0x90, 60, 100}}, {960, {0x80, 60, 0}}})})},
      {"key signatures, instrument names, SMPTE offset, sequencer-specific and unknown meta events",
       File(1, {Track({{0, {0xFF, 0x54, 5, 0x60, 0, 3, 0, 0}}, {0, {0xFF, 0x59, 2, 0xFD, 1}},
                       {0, {0xFF, 0x7F, 4, 0x00, 0x20, 0x29, 0x01}}, {1920, {0xFF, 0x59, 2, 2, 0}},
                       {10, {0xFF, 0x60, 1, 9}}}),
                Track({{0, Meta(3, "Cordes")}, {0, Meta(4, "Strings")}, {0, {0x93, 60, 100}}, {960, {0x83, 60, 0}},
                       {0, Meta(1, "fin")}})})},
      {"system exclusive: GM on, a GS reset, an escape, on several chunks",
       File(1, {Track({{0, {0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}, {0, Tempo(500000)}}),
                Track({{0, {0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
                       {0, {0xC0, 5}}, {0, {0x90, 60, 100}}, {480, {0xF7, 3, 0x43, 0x12, 0xF7}}, {0, {0x80, 60, 0}}})})},
      // Three chunks on one channel; the two named ones keep their names, as chunks of their own.
      {"several named tracks on one channel",
       File(1, {Track({{0, Tempo(600000)}}),
                Track({{0, Meta(3, "Basse")}, {0, {0x92, 40, 100}}, {480, {0x82, 40, 0}}}),
                Track({{0, Meta(3, "Basse doubl\xE9" "e")}, {240, {0x92, 52, 90}}, {480, {0x82, 52, 0}}}),
                Track({{0, Meta(3, "Basse")}, {960, {0x92, 43, 80}}, {240, {0x82, 43, 0}}})})},
      {"a chunk named after its first channel messages",
       File(1, {Track({{0, Tempo(500000)}}),
                Track({{0, {0xC3, 10}}, {0, {0xB3, 10, 30}}, {0, Meta(3, "Piano")}, {0, {0x93, 60, 100}},
                       {480, {0x83, 60, 0}}})})},
      {"a file of system exclusive only", File(0, {Track({{0, {0xF0, 3, 0x43, 0x10, 0xF7}}, {96, {0xF0, 2, 0x01, 0xF7}}})})},
  };
}

}  // namespace

TEST(RoundTrip, EveryKindOfEventSurvivesImportSongFileAndExport) {
  if (!MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed";
  ScratchFolder folder;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::string in = folder / "in.mid", song = folder / "song.qrl", out = folder / "out.mid";
    WriteBytes(in, c.file);
    const RoundTripReport report = RoundTrip(in, song, out);
    ASSERT_TRUE(report.ran) << report.failure;
    EXPECT_EQ(report.lost, c.lost);
    EXPECT_EQ(report.added, c.added);
  }
}

// A synthesizer hears what shares a time in the order of the chunks: the export keeps the
// file's order of its tracks' chunks, through the song file too.
TEST(RoundTrip, TheTracksChunksComeBackInTheFilesOrder) {
  if (!MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed";
  ScratchFolder folder;
  WriteBytes(folder / "in.mid", File(1, {Track({{0, Tempo(500000)}}), Track({{0, {0x95, 60, 100}}, {480, {0x85, 60, 0}}}),
                                          Track({{0, {0x92, 64, 100}}, {480, {0x82, 64, 0}}}),
                                          Track({{0, {0x9A, 67, 100}}, {480, {0x8A, 67, 0}}})}));
  const RoundTripReport report = RoundTrip(folder / "in.mid", folder / "song.qrl", folder / "out.mid");
  ASSERT_TRUE(report.ran) << report.failure;
  std::vector<int> channels;  // of each chunk's first note
  int lastChunk = -1;
  for (const ReadEvent& e : ReadWithMido(folder / "out.mid").events) {
    if (e.kind != "channel" || e.status != 0x90 || e.chunk == lastChunk) continue;
    lastChunk = e.chunk;
    channels.push_back(e.channel);
  }
  EXPECT_EQ((std::vector<int>{5, 2, 10}), channels);
  // A song made here keeps track order.
  auto song = NewSong();
  for (int track : {7, 1}) {
    SequenceHeader header;
    header.track = track;
    header.endTick = 480;
    CObjectEventNote* n = song->AddNote(song->AddSequence(header));
    n->endTick = 240;
  }
  ASSERT_EQ(1, ExportMidiFile(*song, (folder / "made.mid").c_str(), kExportFormat1));
  channels.clear();
  lastChunk = -1;
  for (const ReadEvent& e : ReadWithMido(folder / "made.mid").events) {
    if (e.kind != "channel" || e.status != 0x90 || e.chunk == lastChunk) continue;
    lastChunk = e.chunk;
    channels.push_back(e.channel);
  }
  EXPECT_EQ((std::vector<int>{1, 7}), channels);
}
