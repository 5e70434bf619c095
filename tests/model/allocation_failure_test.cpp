// Every allocation of the song model goes through the non-throwing operator new; this file
// replaces it so that the n-th allocation fails, and checks that each operation then gives
// up cleanly (no crash, no leak under the sanitizers, a consistent song).
#include <gtest/gtest.h>

#include <new>

#include "model/byte_buffer.h"
#include "model/name_tables.h"
#include "song_test_support.h"
#include "views/arrangement/sequence_drag.h"

namespace {
int allocationsBeforeFailure = -1;  // −1: never fail

bool ShouldFail() {
  if (allocationsBeforeFailure < 0) return false;
  return allocationsBeforeFailure-- == 0;
}

// Makes the n-th following non-throwing allocation fail (and every later one succeed).
class FailingAllocation {
public:
  explicit FailingAllocation(int n) { allocationsBeforeFailure = n; }
  ~FailingAllocation() { allocationsBeforeFailure = -1; }
  bool Spent() const { return allocationsBeforeFailure < 0; }
};
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (ShouldFail()) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (ShouldFail()) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

TEST(AllocationFailure, ResetLeavesDefaultsMissingButAccessorsAnswer) {
  int failures = 0;
  for (int n = 0; n < 200; ++n) {
    CSong song;
    FailingAllocation failing(n);
    song.Reset();
    if (failing.Spent()) ++failures;
    EXPECT_EQ(song.GetModified(), 0);
    EXPECT_EQ(song.GetTempoAt(0), 120) << n;
    uint8_t sig[4];
    song.GetTimeSignatureAt(0, sig);
    EXPECT_EQ(sig[0], 4) << n;
    EXPECT_EQ(song.TickToMs(TickPosition(480)).count(), 500) << n;
    char position[16];
    song.FormatPosition(1920, position);
    EXPECT_STREQ(position, "0002.01.000") << n;
    for (int t = 0; t < 16; ++t) {
      const int program = song.GetProgramAt(t, 0);
      EXPECT_TRUE(program == 0 || program == kDefaultTrackPrograms[t]) << n << " " << t;
    }
  }
  EXPECT_GT(failures, 50);  // the loop really reached the allocations of Reset
}

TEST(AllocationFailure, DuplicateAndCopyKeepWhatWasDone) {
  for (int n = 0; n < 8; ++n) {
    CSong song;
    CSequence* s = MakeSequence(song, 0, 0, 1920, "A", 1);
    for (int i = 0; i < 3; ++i) AddNoteAt(song, s, i * 100, i * 100 + 50);
    CObjectEventProgramChange* pc = song.AddProgramChange(s);
    song.IndexControllerEvent(pc, 0);
    FailingAllocation failing(n);
    CSequence* copy = song.DuplicateSequence(s);
    if (n == 0) {
      EXPECT_EQ(copy, nullptr);
      EXPECT_EQ(CountSequences(song), 1);
    } else {
      ASSERT_NE(copy, nullptr) << n;
      EXPECT_LE(EventTicks(copy).size(), 4u);
      EXPECT_EQ(song.lists.sequenceTail, copy);
    }
  }
}

TEST(AllocationFailure, SplitAnswersZeroAndKeepsTheOldEnd) {
  for (int n = 0; n < 6; ++n) {
    CSong song;
    CSequence* s = MakeSequence(song, 0, 0, 1920, "A", 1);
    for (int i = 0; i < 4; ++i) AddNoteAt(song, s, 1000 + i * 100, 1050 + i * 100);
    FailingAllocation failing(n);
    const int result = song.SplitSequence(s, 960);
    if (failing.Spent()) {
      EXPECT_EQ(result, 0) << n;
      EXPECT_EQ(s->endTick, 1920) << n;
      // Moved events are in the right part, the others still on the left; none lost.
      size_t total = EventTicks(s).size();
      if (s->next != nullptr) total += EventTicks(s->next).size();
      EXPECT_EQ(total, 4u) << n;
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(s->endTick, 960);
    }
  }
}

TEST(AllocationFailure, RefusedAllocationsChangeNothing) {
  CSong song;
  song.Reset();
  const int sequencesBefore = CountSequences(song);
  {
    FailingAllocation failing(0);
    EXPECT_EQ(SequenceDrag::CreateSequenceAt(song, 40, 30), 0);
  }
  EXPECT_EQ(CountSequences(song), sequencesBefore);
  song.SetModified(0);
  {
    FailingAllocation failing(0);
    EXPECT_EQ(song.SetInfoText(6, "x", 1), 0);
  }
  EXPECT_EQ(song.GetModified(), 0);
  CSequence* s = MakeSequence(song, 0, 0, 1920);
  {
    FailingAllocation failing(0);
    EXPECT_EQ(song.AddNote(s), nullptr);
  }
  EXPECT_EQ(s->firstEvent, nullptr);

  ByteBuffer buffer;
  for (int i = 0; i < 100; ++i) buffer.Append(i);
  {
    FailingAllocation failing(0);
    EXPECT_EQ(buffer.Append(7), 0);
  }
  EXPECT_EQ(buffer.length, 100);
  EXPECT_EQ(buffer.capacity, 100);
  EXPECT_EQ(buffer.data[99], 99);
}

}  // namespace
