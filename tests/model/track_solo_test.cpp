/*
 * Checks which tracks a song silences when mutes and solos combine, and that neither one marks the
 * song as modified or adds an undo step. The table test builds a fresh song for each case; the
 * second test covers switching a solo off, track numbers out of range and clearing the song.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/song.h"

namespace {

struct SoloCase {
  const char* name;
  // Toggled once each from the reset state, so a number listed twice would end up off again.
  std::vector<int> muted, soloed;
  std::vector<int> silent;  // every track silenced, in order
};

// Which tracks playback keeps quiet for each mix of mutes and solos.
TEST(TrackSolo, SilencesEveryTrackNotSoloedAndKeepsMutesAsTheyAre) {
  const SoloCase cases[] = {
      {"nothing", {}, {}, {}},
      {"mute only", {3}, {}, {3}},
      {"one solo", {}, {2}, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"two solos", {}, {2, 9}, {0, 1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}},
      {"a muted track soloed stays quiet", {2}, {2, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}},
      {"every track soloed", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}},
  };
  for (const SoloCase& c : cases) {
    CSong song;
    song.Reset();
    for (int t : c.muted) song.ToggleTrackMute(t);
    for (int t : c.soloed) song.ToggleTrackSolo(t);
    std::vector<int> silent;
    // Tracks are collected in ascending order and the vectors compared element by element, so the
    // expected lists must ascend too.
    for (int t = 0; t < kTrackCount; ++t)
      if (song.IsTrackSilenced(t)) silent.push_back(t);
    EXPECT_EQ(silent, c.silent) << c.name;
    for (int t = 0; t < kTrackCount; ++t) {
      const bool muted = std::find(c.muted.begin(), c.muted.end(), t) != c.muted.end();
      EXPECT_EQ(song.GetTrackMute(t), muted ? 1 : 0) << c.name << " track " << t;
    }
    // Not part of the song: nothing marked, nothing to undo.
    EXPECT_EQ(song.GetModified(), 0) << c.name;
    EXPECT_FALSE(song.history.CanUndo()) << c.name;
  }
}

TEST(TrackSolo, TogglesOffIsRefusedOutsideTheTracksAndEndsWithTheSong) {
  CSong song;
  song.Reset();
  song.ToggleTrackSolo(4);
  song.ToggleTrackSolo(4);
  EXPECT_EQ(song.GetTrackSolo(4), 0);
  EXPECT_EQ(song.IsTrackSilenced(0), 0) << "the last solo off: everything plays again";
  for (int bad : {-1, 16, 1000}) {
    // If a refused number still counted as a solo, track 0 would be silent in the check after the
    // loop.
    song.ToggleTrackSolo(bad);
    EXPECT_EQ(song.GetTrackSolo(bad), 0);
    EXPECT_EQ(song.IsTrackSilenced(bad), 0);
  }
  EXPECT_EQ(song.IsTrackSilenced(0), 0);
  song.ToggleTrackSolo(7);
  song.Clear();
  EXPECT_EQ(song.GetTrackSolo(7), 0) << "another song opens without the solos of this one";
}

}  // namespace
