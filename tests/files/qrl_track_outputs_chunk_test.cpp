// The tracks' MIDI outputs in the song file's addition: kept by name through a save and a load,
// absent from a song that names none (byte for byte the fixed layout), damage refused.
#include "files/qrl_track_outputs_chunk.h"

#include <gtest/gtest.h>

#include "files/qrl_file.h"
#include "files_test_support.h"

using namespace files_test;

namespace {

std::vector<uint8_t> Payload(std::initializer_list<int32_t> words, const std::string& text = {}) {
  QrlChunkOut out;
  for (int32_t w : words) out.Word(w);
  if (!text.empty()) out.Bytes(text.data(), text.size());
  return out.Data();
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int LoadPayload(CSong& song, const std::vector<uint8_t>& payload) {
  ByteReader in(payload.data(), payload.size());
  return LoadTrackOutputsChunk(song, in);
}

}  // namespace

TEST(QrlTrackOutputs, NamesGoThroughASaveAndALoad) {
  auto song = NewSong();
  std::vector<uint8_t> fixed;
  ASSERT_EQ(1, SaveSongBytes(*song, fixed));
  song->SetTrackOutputName(0, "Synthétiseur General MIDI intégré");
  song->SetTrackOutputName(9, "system:midi_playback_2");
  std::vector<uint8_t> saved;
  ASSERT_EQ(1, SaveSongBytes(*song, saved));
  ASSERT_GT(saved.size(), fixed.size());
  // The fixed layout is the same; the names follow in the addition.
  EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), saved.begin()));

  auto loaded = NewSong();
  ASSERT_EQ(1, LoadSongBytes(*loaded, saved.data(), saved.size(), "/x/a.qrl"));
  for (int t = 0; t < 16; ++t) EXPECT_EQ(song->GetTrackOutputName(t), loaded->GetTrackOutputName(t)) << t;

  // Every name back to the dialog's output: the file is the fixed layout again.
  song->SetTrackOutputName(0, "");
  song->SetTrackOutputName(9, "");
  std::vector<uint8_t> again;
  ASSERT_EQ(1, SaveSongBytes(*song, again));
  EXPECT_EQ(fixed, again);
}

TEST(QrlTrackOutputs, DamagedPayloadsAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    int answer;
  } cases[] = {
      {"one name", Payload({1, 4, 3}, "abc"), 1},
      {"no entries", Payload({0}), 1},
      {"a track past 15", Payload({1, 16, 1}, "a"), 0},
      {"a negative track", Payload({1, -1, 1}, "a"), 0},
      {"two names", Join(Payload({2, 3, 1}, "a"), Payload({5, 1}, "b")), 1},
      {"tracks not rising", Join(Payload({2, 5, 1}, "a"), Payload({3, 1}, "b")), 0},
      {"a count larger than the payload", Payload({3, 1, 1}, "a"), 0},
      {"a name longer than the payload", Payload({1, 2, 40}, "abc"), 0},
  };
  for (const Case& c : cases) {
    auto song = NewSong();
    EXPECT_EQ(c.answer, LoadPayload(*song, c.payload)) << c.what;
  }
  auto song = NewSong();
  ASSERT_EQ(1, LoadPayload(*song, cases[0].payload));
  EXPECT_EQ("abc", song->GetTrackOutputName(4));
}
