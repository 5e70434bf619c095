/*
 * Checks inserting a note at a given tick and choosing its pitch. The pitch comes from the
 * selected note, else from the key last chosen, else it is 60. An insertion must be one undoable
 * step, and refused arguments must return 0 and leave no history step.
 */
#include "model/step_input.h"

#include <gtest/gtest.h>

#include "tests/model/operation_test_support.h"
#include "views/editors/matrix_view.h"

namespace {

using operation_test::SmallSong;
using operation_test::SongBytes;
using operation_test::SongText;

TEST(StepInput, InsertsTheOnlySelectedNoteInOneStep) {
  SmallSong f;
  static_cast<CObjectEventNote*>(f.b->firstEvent)->selected = 1;
  EXPECT_EQ(InsertPitch(f.b), 72);
  f.song.newNoteVelocity = 77;
  const std::vector<uint8_t> before = SongBytes(f.song);
  // 3720 + 240 = 3960 runs past B's end at 3840, so the sequence and the song end both grow to
  // 3960.
  ASSERT_EQ(InsertNote(f.song, f.b, 3720, 240, InsertPitch(f.b)), 1);
  EXPECT_EQ(SongText(f.song)[1], "t2 1920-3960 B: 1920-2160 p72 v64 2160-2400 p74 v65 3720-3960 p72 v77");
  EXPECT_EQ(f.song.GetSongEnd(), 3960);
  EXPECT_EQ(static_cast<CObjectEventNote*>(f.b->firstEvent)->selected, 0);
  // The old note was just deselected, so 72 rather than the default 60 can only come from the new
  // one.
  EXPECT_EQ(InsertPitch(f.b), 72);  // the inserted note is the latest selected
  operation_test::ExpectOneUndoableStep(f.song, before);
}

TEST(StepInput, WithoutSelectionMiddleCAndRefusals) {
  SmallSong f;
  EXPECT_EQ(InsertPitch(f.a), 60);
  EXPECT_EQ(InsertPitch(nullptr), 60);
  // The key pressed on the keyboard column, when no note is selected.
  MatrixView view;
  view.sequence = f.a;
  f.song.SelectNotesOfPitch(45, view.sequence);
  EXPECT_EQ(InsertPitch(f.a, f.song.chosenPitch), 45);
  f.song.SelectNotesOfPitch(61, view.sequence);  // a note of A: its pitch either way
  EXPECT_EQ(InsertPitch(f.a, f.song.chosenPitch), 61);
  // Refused in turn: no sequence, a negative tick, a zero length, a pitch above 127, and an end
  // tick that would overflow an int.
  EXPECT_EQ(InsertNote(f.song, nullptr, 0, 120, 60), 0);
  EXPECT_EQ(InsertNote(f.song, f.a, -1, 120, 60), 0);
  EXPECT_EQ(InsertNote(f.song, f.a, 0, 0, 60), 0);
  EXPECT_EQ(InsertNote(f.song, f.a, 0, 120, 128), 0);
  EXPECT_EQ(InsertNote(f.song, f.a, INT32_MAX - 10, 120, 60), 0);
  EXPECT_EQ(f.song.history.StepCount(), 0u);
}

}  // namespace
