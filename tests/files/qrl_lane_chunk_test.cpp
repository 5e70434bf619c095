// The controller lanes shown, kept in the song file's addition: a song showing none saves the
// fixed layout byte for byte; lanes come back in order; damage is refused.
#include "files/qrl_lane_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "files/qrl_file.h"
#include "files_test_support.h"

using namespace files_test;

namespace {

std::vector<uint8_t> Bytes(const CSong& song) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(1, SaveSongBytes(song, bytes));
  return bytes;
}

bool HasAddition(const std::vector<uint8_t>& bytes) {
  const std::string marker(kQrlAdditionMarker, 8);
  return std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()) != bytes.end();
}

TEST(QrlLaneChunk, LanesComeBackInOrderAndNoneWritesNothing) {
  auto song = NewSong();
  const std::vector<uint8_t> plain = Bytes(*song);
  EXPECT_FALSE(HasAddition(plain));
  const std::vector<LaneChoice> lanes = {
      {LaneKind::Controller, 74}, {LaneKind::PitchBend, 0}, {LaneKind::KeyPressure, 0}, {LaneKind::Controller, 0}};
  song->controllerLanes = lanes;
  const std::vector<uint8_t> withLanes = Bytes(*song);
  ASSERT_TRUE(HasAddition(withLanes));
  // The fixed layout is unchanged before the addition.
  ASSERT_GT(withLanes.size(), plain.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), withLanes.begin()));

  auto loaded = NewSong();
  ASSERT_EQ(1, LoadSongBytes(*loaded, withLanes.data(), withLanes.size(), "/x/lanes.qrl"));
  EXPECT_EQ(loaded->controllerLanes, lanes);
  EXPECT_EQ(Bytes(*loaded), withLanes);
  // A file without the chunk opens (into a cleared song, as opening does) with no lanes.
  loaded->Clear();
  ASSERT_EQ(1, LoadSongBytes(*loaded, plain.data(), plain.size(), "/x/plain.qrl"));
  EXPECT_TRUE(loaded->controllerLanes.empty());
}

TEST(QrlLaneChunk, PayloadsOutOfRangeAreRefused) {
  struct Case {
    const char* name;
    std::vector<int32_t> words;
    int result;
  };
  const Case cases[] = {
      {"one controller lane", {1, 0, 7}, 1},
      {"kind out of range", {1, 5, 0}, 0},
      {"negative kind", {1, -1, 0}, 0},
      {"controller 128", {1, 0, 128}, 0},
      {"count past the payload", {2, 0, 7}, 0},
      {"pitch bend with a stray number", {1, 1, 300}, 0},
  };
  for (const Case& c : cases) {
    QrlChunkOut out;
    for (int32_t w : c.words) out.Word(w);
    ByteReader in(out.Data().data(), out.Data().size());
    CSong song;
    song.Reset();
    EXPECT_EQ(LoadLaneChunk(song, in), c.result) << c.name;
  }
}

}  // namespace
