// Track names through the song file's addition, the import (a file's chunk names) and the
// export (each track's chunk named, read back by the independent reader).
#include "files/qrl_track_name_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "files/smf_import.h"
#include "files_test_support.h"
#include "model/track_names.h"

using namespace files_test;

namespace {

// A gtest ASSERT needs a void function, so a failed save is only noted here and the caller goes on
// with whatever bytes there are.
std::vector<uint8_t> Bytes(const CSong& song) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(1, SaveSongBytes(song, bytes));
  return bytes;
}

// Unnamed tracks are left out of the map, so comparing it with an expected map also fails when a
// track that should have no name has one.
std::map<int, std::string> Names(const CSong& song) {
  std::map<int, std::string> names;
  for (int t = 0; t < kTrackCount; ++t)
    if (!song.GetTrackName(t).empty()) names[t] = song.GetTrackName(t);
  return names;
}

// ---- Standard MIDI File images ----------------------------------------------------------

using Body = std::vector<uint8_t>;

// The length is one byte, which a MIDI file reads as a variable-length number, so a name here must
// stay under 128 bytes. "Basse" becomes 00 FF 03 05 and its five letters.
Body NameEvent(const std::string& name) {
  Body b = {0x00, 0xFF, 0x03, uint8_t(name.size())};
  b.insert(b.end(), name.begin(), name.end());
  return b;
}
// A quarter note at 96 ticks a quarter on each channel, one after another.
Body Notes(std::initializer_list<int> channels) {
  Body b;
  // Each channel takes eight bytes: a note-on at delta 0 and a note-off 0x60 = 96 ticks later.
  // With {0, 1}, channel 0 sounds from tick 0 to 96 and channel 1 from 96 to 192.
  for (int c : channels) b.insert(b.end(), {0x00, uint8_t(0x90 | c), 60, 100, 0x60, uint8_t(0x80 | c), 60, 0});
  return b;
}
Body Chunk(std::initializer_list<Body> parts) {
  Body b;
  for (const Body& part : parts) b.insert(b.end(), part.begin(), part.end());
  b.insert(b.end(), {0x00, 0xFF, 0x2F, 0x00});
  return b;
}
// The chunk count is written in one low byte and each chunk's length in two, so an image holds at
// most 255 chunks of at most 65535 bytes.
std::vector<uint8_t> Smf(int format, const std::vector<Body>& chunks) {
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), 0, uint8_t(chunks.size()), 0, 96};
  for (const Body& body : chunks) {
    b.insert(b.end(), {'M', 'T', 'r', 'k', 0, 0, uint8_t(body.size() >> 8), uint8_t(body.size())});
    b.insert(b.end(), body.begin(), body.end());
  }
  return b;
}

TEST(TrackNameFile, NamesComeBackFromTheSongFileAndNoneWritesNothing) {
  auto song = NewSong();
  const std::vector<uint8_t> plain = Bytes(*song);
  ASSERT_EQ(1, RenameTrack(*song, 0, "Piano"));
  ASSERT_EQ(1, RenameTrack(*song, 9, "Batterie \xE9lectronique"));
  ASSERT_EQ(1, RenameTrack(*song, 15, std::string(kMaxTrackNameLength, 'z')));
  const std::vector<uint8_t> named = Bytes(*song);
  // This check has to stop the test: the comparison below reads plain.size() bytes of named and
  // would run past its end if named were shorter.
  ASSERT_GT(named.size(), plain.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), named.begin())) << "the fixed layout is unchanged before the addition";

  auto loaded = NewSong();
  ASSERT_EQ(1, LoadSongBytes(*loaded, named.data(), named.size(), "/x/names.qrl"));
  EXPECT_EQ(Names(*loaded), Names(*song));
  EXPECT_EQ(Bytes(*loaded), named);

  // The file of before opens without names; undoing every rename saves it byte for byte.
  loaded->Clear();
  ASSERT_EQ(1, LoadSongBytes(*loaded, plain.data(), plain.size(), "/x/plain.qrl"));
  EXPECT_TRUE(Names(*loaded).empty());
  // Each rename above is an undo step of its own, hence three undos.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(1, song->history.Undo(*song));
  EXPECT_EQ(Bytes(*song), plain);
}

TEST(TrackNameFile, PayloadsOutOfRangeAreRefused) {
  struct Case {
    const char* name;
    std::vector<int32_t> words;  // a word 0x7478XXXX stands for that many bytes of text "x…"
    int result;
    std::map<int, std::string> names;
  };
  // A payload is a count, then for each name its track, its length in bytes and its text. The
  // first case reads as two names, two bytes for track 1 and one byte for track 14; in the third,
  // 0x012C is the 300 bytes that the length announces.
  const Case cases[] = {
      {"two names", {2, 1, 2, 0x7478'0002, 14, 1, 0x7478'0001}, 1, {{1, "xx"}, {14, "x"}}},
      {"an empty name is none", {1, 3, 0}, 1, {}},
      {"a long name is cut", {1, 3, 300, 0x7478'012C}, 1, {{3, std::string(kMaxTrackNameLength, 'x')}}},
      {"track 16", {1, 16, 1, 0x7478'0001}, 0, {}},
      {"negative track", {1, -1, 1, 0x7478'0001}, 0, {}},
      {"tracks not rising", {2, 4, 1, 0x7478'0001, 4, 1, 0x7478'0001}, 0, {}},
      {"count past the payload", {2, 4, 1, 0x7478'0001}, 0, {}},
      {"text past the payload", {1, 4, 9, 0x7478'0001}, 0, {}},
  };
  for (const Case& c : cases) {
    QrlChunkOut out;
    for (int32_t w : c.words) {
      // The upper half marks a text word. A track of -1 stays -1 after the shift, so it goes out
      // as a plain word.
      if ((w >> 16) == 0x7478) {
        const std::string text(static_cast<size_t>(w & 0xFFFF), 'x');
        out.Bytes(text.data(), text.size());
      } else {
        out.Word(w);
      }
    }
    ByteReader in(out.Data().data(), out.Data().size());
    CSong song;
    song.Reset();
    EXPECT_EQ(LoadTrackNameChunk(song, in), c.result) << c.name;
    if (c.result) EXPECT_EQ(Names(song), c.names) << c.name;
  }
}

TEST(TrackNameFile, ImportNamesTheTracksThatAChunkGaveTheirFirstSequence) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::map<int, std::string> names;
    int keptNames = 0;  // track-name events kept apart (a conductor's, a late one)
  };
  // In the first case two chunks play on channel 4 and the earlier one gives the name. In the
  // late-name case the note ends at tick 96, so the name event falls there, after the sequence has
  // begun.
  const Case cases[] = {
      {"a chunk per track; a conductor's name and an unnamed chunk name none",
       Smf(1, {Chunk({NameEvent("Titre")}), Chunk({NameEvent("Basse"), Notes({2})}), Chunk({Notes({3})}),
               Chunk({NameEvent("Cordes"), Notes({4})}), Chunk({NameEvent("Cordes 2"), Notes({4})})}),
       {{2, "Basse"}, {4, "Cordes"}},
       1},
      {"a chunk on two channels names both",
       Smf(1, {Chunk({NameEvent("Honky-tonk"), Notes({0, 1})}), Chunk({NameEvent("Batterie"), Notes({9})})}),
       {{0, "Honky-tonk"}, {1, "Honky-tonk"}, {9, "Batterie"}}},
      {"a format 0 file's one chunk on several channels is named after the song, not them",
       Smf(0, {Chunk({NameEvent("Demo"), Notes({0, 1})})}), {}},
      {"a format 0 file on one channel names it", Smf(0, {Chunk({NameEvent("Demo"), Notes({4})})}), {{4, "Demo"}}},
      {"a name after the chunk's first notes does not name their track",
       Smf(1, {Chunk({Notes({5}), NameEvent("Tard")})}), {}, 1},
      {"a name after the settings at tick 0 does",
       Smf(1, {Chunk({Body{0x00, 0xC5, 53, 0x00, 0xB5, 7, 100}, NameEvent("Alto"), Notes({5})})}), {{5, "Alto"}}},
  };
  for (const Case& c : cases) {
    auto song = NewSong();
    song->Clear();
    song->Reset();
    ASSERT_EQ(1, ImportMidiBytes(*song, c.file.data(), c.file.size(), "/songs/names.mid")) << c.name;
    EXPECT_EQ(Names(*song), c.names) << c.name;
    // A chunk's name that named its tracks is not kept apart as well.
    int keptNames = 0;
    for (const CObjectEvent* e = song->lists.infoTextHead; e; e = e->next)
      keptNames += static_cast<const CObjectMetaEventText*>(e)->kind == kMetaTrackName;
    EXPECT_EQ(keptNames, c.keptNames) << c.name;
  }

  // Into a song with content, in the import's own step: a track that has a sequence, or a name
  // the user gave it, keeps what it had, and undo takes the new names back with the rest.
  auto song = NewSong();
  // Track 2 gets a sequence without any notes, which is enough for the import to leave the track
  // unnamed although its chunk is called "Basse".
  SequenceHeader header;
  header.track = 2;
  header.endTick = 384;
  ASSERT_NE(song->AddSequence(header), nullptr);
  ASSERT_EQ(1, RenameTrack(*song, 6, "Mine"));
  song->history.Clear();
  const std::vector<uint8_t> before = Bytes(*song);
  const std::vector<uint8_t> file =
      Smf(1, {Chunk({NameEvent("Basse"), Notes({2})}), Chunk({NameEvent("Autre"), Notes({6})}),
              Chunk({NameEvent("Vents"), Notes({7})})});
  // The step is opened and the appends are noted before the import changes the song, and all of it
  // is closed as one step, so the single Undo below has to take back sequences and names together.
  song->history.BeginStep(*song, "Importer");
  song->history.NoteAppendsToAllSequences(*song);
  ASSERT_EQ(1, ImportMidiBytes(*song, file.data(), file.size(), "/songs/more.mid"));
  song->SetModified();
  ASSERT_EQ(1, song->history.EndStep(*song));
  EXPECT_EQ(Names(*song), (std::map<int, std::string>{{6, "Mine"}, {7, "Vents"}}));
  ASSERT_EQ(1, song->history.Undo(*song));
  EXPECT_EQ(Names(*song), (std::map<int, std::string>{{6, "Mine"}}));
  EXPECT_EQ(Bytes(*song), before);
}

TEST(TrackNameFile, ExportNamesEachTracksChunkAndTheNamesComeBack) {
  // An imported file's names, one renamed by the user, one typed for a track whose sequence
  // has a name of its own: each chunk is named after its track.
  const std::vector<uint8_t> file =
      Smf(1, {Chunk({NameEvent("Basse"), Notes({1})}), Chunk({NameEvent("Cordes"), Notes({3})}),
              Chunk({NameEvent("Orgue"), Notes({5})})});
  auto song = NewSong();
  song->Clear();
  song->Reset();
  ASSERT_EQ(1, ImportMidiBytes(*song, file.data(), file.size(), "/songs/export.mid"));
  ASSERT_EQ(1, RenameTrack(*song, 3, "Violons \xE9l\xE9gants"));
  ASSERT_EQ(1, RenameTrack(*song, 5, ""));  // back to the sequence's name in the export
  SequenceHeader header;
  header.track = 8;
  header.endTick = 96;
  std::strcpy(header.name, "Nouveau");
  CSequence* made = song->AddSequence(header);
  ASSERT_NE(made, nullptr);
  // The note gives track 8 a note-on in the export; the reader's check below finds a chunk's
  // channel by its note-ons.
  CObjectEventNote* note = song->AddNote(made);
  note->tick = 0;
  note->endTick = 96;
  note->note = 64;
  note->velocity = 90;
  ASSERT_EQ(1, RenameTrack(*song, 8, "Solo"));
  // Track 5 has no name of its own at this point, yet its chunk must say "Orgue", and track 8 must
  // say "Solo" although its sequence is called "Nouveau".
  const std::map<int, std::string> expected = {{1, "Basse"}, {3, "Violons \xE9l\xE9gants"}, {5, "Orgue"}, {8, "Solo"}};

  ScratchFolder folder;
  const std::string path = folder / "names.mid";
  ASSERT_EQ(1, ExportMidiFile(*song, path.c_str(), kExportFormat1));
  if (MidoAvailable()) {
    const ReadFile read = ReadWithMido(path);
    ASSERT_EQ(read.format, 1);
    std::map<int, std::string> nameOfChunk;
    std::map<int, int> channelOfChunk;
    // Name and note events are collected by chunk number and joined afterwards, so their order in
    // the file does not matter. A chunk without note-ons drops out, and one without a name yields
    // an empty string, which fails the comparison.
    for (const ReadEvent& e : read.events) {
      if (e.kind == "meta" && e.status == 0x03) nameOfChunk[e.chunk] = e.hex;
      if (e.kind == "channel" && e.status == 0x90) channelOfChunk[e.chunk] = e.channel;
    }
    std::map<int, std::string> byChannel;
    for (const auto& [chunk, channel] : channelOfChunk) byChannel[channel] = nameOfChunk[chunk];
    std::map<int, std::string> expectedHex;
    for (const auto& [track, name] : expected) {
      static const char* kDigits = "0123456789abcdef";
      std::string hex;
      // The names are compared as hexadecimal text, two lower-case digits a byte: 0xE9 becomes
      // "e9". With a signed char the shift could give a negative index.
      for (unsigned char ch : name) hex += {kDigits[ch >> 4], kDigits[ch & 15]};
      expectedHex[track] = hex;
    }
    EXPECT_EQ(byChannel, expectedHex);
  }

  // Imported again, each track takes its chunk's name; so does the song file.
  auto again = NewSong();
  again->Clear();
  again->Reset();
  ASSERT_EQ(1, ImportMidiFile(*again, path.c_str()));
  // Track 5 now owns the name "Orgue", which the exported song had only in its sequence.
  EXPECT_EQ(Names(*again), expected);
  const std::vector<uint8_t> saved = Bytes(*again);
  auto loaded = NewSong();
  loaded->Clear();
  ASSERT_EQ(1, LoadSongBytes(*loaded, saved.data(), saved.size(), "/x/again.qrl"));
  EXPECT_EQ(Names(*loaded), expected);
}

}  // namespace
