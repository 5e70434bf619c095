/*
 * Builds a small song, splits its selected sequences at a tick and compares the whole song as
 * text. The cases fix which side each note and controller lands on, and that splitting several
 * sequences is one undoable step. Splits that must do nothing are checked to leave no history
 * step, and a moved controller must keep exactly one entry in the controller index.
 */
#include "model/sequence_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model/operation_test_support.h"

namespace {

using operation_test::SmallSong;
using operation_test::SongBytes;
using operation_test::SongText;

// B as it reads when no cut touches it: the expected middle entry whenever only A is split.
const std::string kB = "t2 1920-3840 B: 1920-2160 p72 v64 2160-2400 p74 v65";

TEST(SplitAtPointer, CutsTheSelectedSequencesSpanningThePointerInOneStep) {
  struct Case {
    const char* name;
    int tick;
    bool both;
    std::vector<std::string> expected;
  } cases[] = {
      {"a note on the pointer goes right, the controller after it too", 960, false,
       {"t0 0-960 A: 0-480 p60 v80 480-960 p61 v90", kB,
        "t0 960-1920 A: 960-1440 p62 v100 1440-1920 p63 v110 960 cc7=90 1000 bend1/70"}},
      {"a note across the pointer stays whole on the left", 1200, false,
       {"t0 0-1200 A: 0-480 p60 v80 480-960 p61 v90 960-1440 p62 v100 960 cc7=90 1000 bend1/70", kB,
        "t0 1200-1920 A: 1440-1920 p63 v110"}},
      {"only the sequences the pointer is inside", 2160, true,
       {"t0 0-1920 A: 0-480 p60 v80 480-960 p61 v90 960-1440 p62 v100 1440-1920 p63 v110 960 cc7=90 1000 bend1/70",
        "t2 1920-2160 B: 1920-2160 p72 v64", "t2 2160-3840 B: 2160-2400 p74 v65"}},
  };
  for (const Case& c : cases) {
    SmallSong f;
    f.a->selected = 1;
    f.b->selected = c.both ? 1 : 0;
    const std::vector<uint8_t> before = SongBytes(f.song);
    ASSERT_EQ(SplitSelectedAtTick(f.song, c.tick), 1) << c.name;
    EXPECT_EQ(SongText(f.song), c.expected) << c.name;
    // Both halves of a cut sequence stay selected, and so does A when the pointer lies outside it.
    // B is skipped only where the case never selected it.
    for (const CSequence* s = f.song.lists.sequenceHead; s != nullptr; s = s->next) {
      if (s != f.b || c.both) {
        EXPECT_EQ(s->selected, 1) << c.name;
      }
    }
    operation_test::ExpectOneUndoableStep(f.song, before);
  }
}

TEST(SplitAtPointer, APointerOnAnEdgeOrOutsideCutsNothing) {
  SmallSong f;
  f.a->selected = 1;
  // 0 and 1920 are A's own start and end, where a cut would leave one side empty.
  for (int tick : {0, 1920, 5000, -1}) EXPECT_EQ(SplitSelectedAtTick(f.song, tick), 0) << tick;
  f.a->selected = 0;
  EXPECT_EQ(SplitSelectedAtTick(f.song, 960), 0);  // nothing selected
  EXPECT_EQ(f.song.history.StepCount(), 0u);
  EXPECT_EQ(CountSequences(f.song), 2);
}

TEST(SplitAtPointer, TheMovedControllerIsIndexedForTheRightPart) {
  SmallSong f;
  f.a->selected = 1;
  const int entries = CountIndexEntries(f.song);
  ASSERT_EQ(SplitSelectedAtTick(f.song, 500), 1);
  // The right part goes to the end of the sequence list, after B. Its last event is the bend at
  // 1000, so the one before it is the controller at 960.
  const CSequence* right = f.song.lists.sequenceTail;
  const auto* cc = static_cast<const CObjectEventControlChange*>(right->lastEvent->prev);
  ASSERT_EQ(cc->GetStatus(), kStatusControlChange);
  ASSERT_NE(cc->indexEntry, nullptr);
  EXPECT_EQ(cc->indexEntry->tick, 960);
  EXPECT_EQ(CountIndexEntries(f.song), entries);  // replaced, not added
}

}  // namespace
