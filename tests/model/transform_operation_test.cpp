/*
 * Runs note transforms on the small test song and compares the resulting song text, the undo
 * history and the saved bytes. Transforms enter by two ways: through selected sequences, which
 * takes in the notes inside them, or through the selected notes of one given sequence. The tests
 * also cover requests that change nothing, which must leave no step, and the seeded random
 * transform, which must be repeatable.
 */
#include "model/transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/model/operation_test_support.h"

namespace {

using operation_test::SmallSong;
using operation_test::SongBytes;
using operation_test::SongText;

// The controller and bend that close the text of sequence A. It is appended to the expected notes
// of each case, so a transform that moved or altered these two events, even the time reversal,
// would fail.
const std::string kTail = " 960 cc7=90 1000 bend1/70";

struct TransformCase {
  const char* name;
  TransformOptions options;
  std::string expectedA;  // sequence A, every note of it selected through the arrangement
  std::function<void(SmallSong&)> prepare = {};
};

std::vector<TransformCase> Cases() {
  // Cuts the notes to 100 ticks so that legato has gaps to close. The first three then stretch to
  // the next start, while the last has no successor and stays at 1440-1540.
  auto shorten = [](SmallSong& f) {
    for (CObjectEvent* e = f.a->firstEvent; e != nullptr; e = e->next) {
      if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->endTick = e->tick + 100;
    }
  };
  using K = TransformKind;
  // Worked values: adding 20 to velocity 110 gives 130, held at 127. The ramp from 10 to 100
  // follows start ticks 0 to 1440, so tick 480 gets 10 + 90 / 3 = 40. Compressing 80 toward 64 by
  // 50 percent gives 64 + 8 = 72. Scaling 480 ticks by 150 percent gives 720, so the last note
  // ends at 2160 and the sequence grows with it. Reversal maps 0-480 to 1440-1920.
  return {
      {"transpose an octave", {K::kTranspose, 12}, "t0 0-1920 A: 0-480 p72 v80 480-960 p73 v90 960-1440 p74 v100 1440-1920 p75 v110"},
      {"transpose down", {K::kTranspose, -60}, "t0 0-1920 A: 0-480 p0 v80 480-960 p1 v90 960-1440 p2 v100 1440-1920 p3 v110"},
      {"set velocities", {K::kVelocitySet, 127}, "t0 0-1920 A: 0-480 p60 v127 480-960 p61 v127 960-1440 p62 v127 1440-1920 p63 v127"},
      {"add to velocities, kept in range", {K::kVelocityAdd, 20}, "t0 0-1920 A: 0-480 p60 v100 480-960 p61 v110 960-1440 p62 v120 1440-1920 p63 v127"},
      {"scale velocities", {K::kVelocityScale, 50}, "t0 0-1920 A: 0-480 p60 v40 480-960 p61 v45 960-1440 p62 v50 1440-1920 p63 v55"},
      {"ramp velocities by time", {K::kVelocityRamp, 10, 100}, "t0 0-1920 A: 0-480 p60 v10 480-960 p61 v40 960-1440 p62 v70 1440-1920 p63 v100"},
      {"compress velocities toward a value", {K::kVelocityCompress, 64, 50}, "t0 0-1920 A: 0-480 p60 v72 480-960 p61 v77 960-1440 p62 v82 1440-1920 p63 v87"},
      {"set lengths", {K::kLengthSet, 100}, "t0 0-1920 A: 0-100 p60 v80 480-580 p61 v90 960-1060 p62 v100 1440-1540 p63 v110"},
      {"scale lengths, past the sequence's end", {K::kLengthScale, 150}, "t0 0-2160 A: 0-720 p60 v80 480-1200 p61 v90 960-1680 p62 v100 1440-2160 p63 v110"},
      {"legato to the next start", {K::kLegato}, "t0 0-1920 A: 0-480 p60 v80 480-960 p61 v90 960-1440 p62 v100 1440-1540 p63 v110", shorten},
      {"reverse in time", {K::kReverse}, "t0 0-1920 A: 1440-1920 p60 v80 960-1440 p61 v90 480-960 p62 v100 0-480 p63 v110"},
  };
}

TEST(Transform, EachKindGivesTheEventsInOneStepThatUndoesToTheSameBytes) {
  for (const TransformCase& c : Cases()) {
    SmallSong f;
    if (c.prepare) c.prepare(f);
    f.a->selected = 1;
    // Taken after prepare, so undo is measured against the prepared song and not the original one.
    const std::vector<uint8_t> before = SongBytes(f.song);
    ASSERT_EQ(TransformSelectedSequences(f.song, c.options), 1) << c.name;
    EXPECT_EQ(SongText(f.song)[0], c.expectedA + kTail) << c.name;
    operation_test::ExpectOneUndoableStep(f.song, before);
  }
}

TEST(Transform, OnlyTheSelectedNotesOfTheEditedSequence) {
  SmallSong f;
  CObjectEventNote* second = static_cast<CObjectEventNote*>(f.a->firstEvent->next);
  second->selected = 1;
  // Selected too, but the call names sequence A, so B must keep its pitches.
  static_cast<CObjectEventNote*>(f.b->firstEvent)->selected = 1;  // another sequence's
  ASSERT_EQ(TransformSelectedNotes(f.song, f.a, {TransformKind::kTranspose, -1}), 1);
  EXPECT_EQ(SongText(f.song)[0], "t0 0-1920 A: 0-480 p60 v80 480-960 p60 v90 960-1440 p62 v100 1440-1920 p63 v110" + kTail);
  EXPECT_EQ(SongText(f.song)[1], "t2 1920-3840 B: 1920-2160 p72 v64 2160-2400 p74 v65");
}

TEST(Transform, RefusedOrIdleTransformsAreNoStep) {
  SmallSong f;
  f.a->selected = 1;
  EXPECT_EQ(TransformSelectedSequences(f.song, {TransformKind::kTranspose, 70}), 0);  // 63 + 70 > 127
  EXPECT_EQ(TransformSelectedSequences(f.song, {TransformKind::kTranspose, 0}), 0);
  // The notes already end at 480, 960 and 1440, where the next ones start.
  EXPECT_EQ(TransformSelectedSequences(f.song, {TransformKind::kLegato}), 0);  // already legato
  EXPECT_EQ(TransformSelectedNotes(f.song, f.b, {TransformKind::kVelocitySet, 1}), 0);  // none selected
  EXPECT_EQ(f.song.history.StepCount(), 0u);
  EXPECT_EQ(f.song.GetModified(), 0);
  EXPECT_EQ(SongText(f.song)[0], "t0 0-1920 A: 0-480 p60 v80 480-960 p61 v90 960-1440 p62 v100 1440-1920 p63 v110" + kTail);
}

TEST(Transform, HumaniseIsBoundedAndTheSameForTheSameSeed) {
  // Starts from a new song on each call, so the seed is the sole difference between runs.
  auto humanised = [](uint32_t seed) {
    SmallSong f;
    f.a->selected = 1;
    f.b->selected = 1;
    EXPECT_EQ(TransformSelectedSequences(f.song, {TransformKind::kHumanise, 30, 10, seed}), 1);
    return SongText(f.song);
  };
  const std::vector<std::string> once = humanised(7);
  EXPECT_EQ(humanised(7), once);
  EXPECT_NE(humanised(8), once);

  SmallSong f;
  f.a->selected = 1;
  ASSERT_EQ(TransformSelectedSequences(f.song, {TransformKind::kHumanise, 30, 10, 7}), 1);
  const int velocities[] = {80, 90, 100, 110};
  int i = 0;
  int moved = 0;
  for (const CObjectEvent* e = f.a->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() != kStatusNote) continue;
    const auto* n = static_cast<const CObjectEventNote*>(e);
    EXPECT_GE(n->tick, 0);
    // The i-th note started at 480 * i. Shifts of at most 30 ticks cannot make neighbours swap
    // places, so counting notes is enough to pair them with their old values.
    EXPECT_LE(std::abs(n->tick - 480 * i), 30);
    EXPECT_EQ(n->endTick - n->tick, 480);  // lengths kept
    EXPECT_LE(std::abs(n->velocity - velocities[i]), 10);
    moved += n->tick != 480 * i;
    ++i;
  }
  // Without this, a transform that moved nothing would satisfy the bounds above.
  EXPECT_GT(moved, 0);
}

}  // namespace
