#include "model/track_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model/operation_test_support.h"

namespace {

using operation_test::ExpectOneUndoableStep;
using operation_test::SmallSong;
using operation_test::SongBytes;
using operation_test::SongText;

TEST(TrackName, RenamingIsOneStepAndUndoGivesTheSavedBytesBack) {
  SmallSong f;
  const std::vector<uint8_t> unnamed = SongBytes(f.song);
  ASSERT_EQ(RenameTrack(f.song, 2, "Basse \xE9lectrique"), 1);
  EXPECT_EQ(f.song.GetTrackName(2), "Basse \xE9lectrique");
  EXPECT_EQ(f.song.GetModified(), 1);
  EXPECT_EQ(f.song.history.UndoName(), "Nom de piste");
  EXPECT_NE(SongBytes(f.song), unnamed) << "the name is saved with the song";
  ExpectOneUndoableStep(f.song, unnamed);

  // Undone, the song is as it was saved: the name is gone and nothing is left to save.
  ASSERT_EQ(f.song.history.Undo(f.song), 1);
  EXPECT_EQ(f.song.GetTrackName(2), "");
  EXPECT_EQ(f.song.GetModified(), 0);
  ASSERT_EQ(f.song.history.Redo(f.song), 1);

  // Renaming again, and taking the name away, are steps of their own.
  const std::vector<uint8_t> named = SongBytes(f.song);
  ASSERT_EQ(RenameTrack(f.song, 2, "Basse"), 1);
  ASSERT_EQ(RenameTrack(f.song, 2, ""), 1);
  EXPECT_EQ(SongBytes(f.song), unnamed) << "a song whose names were taken away saves as one that never had any";
  EXPECT_EQ(f.song.history.StepCount(), 3u);
  ASSERT_EQ(f.song.history.Undo(f.song), 1);
  EXPECT_EQ(f.song.GetTrackName(2), "Basse");
  ASSERT_EQ(f.song.history.Undo(f.song), 1);
  EXPECT_EQ(SongBytes(f.song), named);
}

TEST(TrackName, RefusalsMakeNoStep) {
  SmallSong f;
  ASSERT_EQ(RenameTrack(f.song, 0, "Piano"), 1);
  f.song.history.Clear();
  f.song.SetModified(0);
  struct Case {
    int track;
    const char* name;
  } refused[] = {{0, "Piano"}, {1, ""}, {-1, "x"}, {16, "x"}};
  for (const Case& c : refused) {
    EXPECT_EQ(RenameTrack(f.song, c.track, c.name), 0) << c.track << " " << c.name;
  }
  EXPECT_EQ(f.song.history.StepCount(), 0u);
  EXPECT_EQ(f.song.GetModified(), 0);
  EXPECT_EQ(f.song.GetTrackName(-1), "");
  EXPECT_EQ(f.song.GetTrackName(16), "");

  // A name longer than a track holds is cut.
  ASSERT_EQ(RenameTrack(f.song, 5, std::string(300, 'n')), 1);
  EXPECT_EQ(f.song.GetTrackName(5), std::string(kMaxTrackNameLength, 'n'));
}

TEST(TrackName, UndoRefusesANameChangedBehindItsBack) {
  SmallSong f;
  ASSERT_EQ(RenameTrack(f.song, 4, "Cordes"), 1);
  f.song.SetTrackName(4, "Autre");  // not through an edit
  EXPECT_EQ(f.song.history.Undo(f.song), 0);
  EXPECT_EQ(f.song.GetTrackName(4), "Autre");
  EXPECT_EQ(f.song.history.StepCount(), 0u) << "the history no longer matches the song";
}

TEST(TrackName, AChangeInsideAnotherGestureIsUndoneWithIt) {
  // An import into a song with content names the tracks it gives a first sequence, in its
  // own step: one undo takes back both the sequence and the name.
  SmallSong f;
  const std::vector<uint8_t> before = SongBytes(f.song);
  const std::vector<std::string> sequences = SongText(f.song);
  f.song.history.BeginStep(f.song, "Importer");
  MakeSequence(f.song, 7, 0, 1920, "Cuivres");
  ASSERT_EQ(ChangeTrackName(f.song, 7, "Cuivres"), 1);
  f.song.SetModified();
  ASSERT_EQ(f.song.history.EndStep(f.song), 1);
  EXPECT_EQ(f.song.GetTrackName(7), "Cuivres");
  ExpectOneUndoableStep(f.song, before);
  ASSERT_EQ(f.song.history.Undo(f.song), 1);
  EXPECT_EQ(SongText(f.song), sequences);
  EXPECT_EQ(f.song.GetTrackName(7), "");

  // Outside any step the name just changes, and there is nothing to undo.
  f.song.history.Clear();
  ASSERT_EQ(ChangeTrackName(f.song, 7, "Cor"), 1);
  EXPECT_EQ(f.song.history.StepCount(), 0u);
}

TEST(TrackName, LabelIsTheOwnNameElseTheProgramInEffect) {
  SmallSong f;
  f.song.SetTrackProgram(0, 0, 0);
  f.song.SetTrackProgram(0, 1920, 40);
  EXPECT_EQ(TrackLabel(f.song, 0, 0), f.song.GetProgramName(0));
  EXPECT_EQ(TrackLabel(f.song, 0, 1920), f.song.GetProgramName(40));
  ASSERT_EQ(RenameTrack(f.song, 0, "Solo"), 1);
  EXPECT_EQ(TrackLabel(f.song, 0, 0), "Solo");
  EXPECT_EQ(TrackLabel(f.song, 0, 1920), "Solo");
  EXPECT_EQ(TrackLabel(f.song, 16, 0), "");

  // A new song has no names.
  f.song.Reset();
  EXPECT_EQ(f.song.GetTrackName(0), "");
  EXPECT_EQ(TrackLabel(f.song, 0, 0), f.song.GetProgramName(f.song.GetProgramAt(0, 0)));
}

}  // namespace
