/*
 * Checks that the controller, program, pitch bend and key state at a point in a play list is
 * rebuilt correctly. ChaseState::Apply folds messages in one at a time, and its results are first
 * checked by hand. The same fold then serves as the reference for ChaseIndex, which must be built
 * from the list before StateBefore is asked.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/chase_index.h"
#include "engine/midi_message.h"

namespace {

bool SameState(const ChaseState& a, const ChaseState& b) {
  return a.program == b.program && a.pitchBend == b.pitchBend &&
         std::memcmp(a.controllers, b.controllers, sizeof a.controllers) == 0 &&
         std::memcmp(a.velocity, b.velocity, sizeof a.velocity) == 0;
}

}  // namespace

TEST(ChaseState, FollowsTheLastValueOfEachKindAndIgnoresModeMessages) {
  ChaseState state;
  for (uint32_t m : {PackMessage(0xB0, 7, 90), PackMessage(0xB0, 7, 60), PackMessage(0xB0, 123, 0),
                     PackMessage(0xC0, 12), PackMessage(0xE0, 5, 80), PackMessage(0x90, 60, 70),
                     PackMessage(0x90, 64, 50), PackMessage(0x80, 64, 0), PackMessage(0x90, 67, 40),
                     PackMessage(0x90, 67, 0)})
    state.Apply(m);
  // The later value replaces 90, while -1 marks a controller with no value recorded. The bend
  // joins two 7-bit halves: 5 + 80 * 128 = 10245.
  EXPECT_EQ(state.controllers[7], 60);
  EXPECT_EQ(state.controllers[123], -1);
  EXPECT_EQ(state.controllers[10], -1);
  EXPECT_EQ(state.program, 12);
  EXPECT_EQ(state.pitchBend, 5 | (80 << 7));
  EXPECT_EQ(state.velocity[60], 70);
  EXPECT_EQ(state.velocity[64], 0);
  EXPECT_EQ(state.velocity[67], 0) << "a note-on of velocity 0 ends the note";
}

TEST(ChaseIndex, StateFromTheSnapshotsEqualsAWalkFromTheStart) {
  PlayList list;
  for (int32_t i = 0; i < 1000; ++i) {
    const uint32_t kinds[] = {PackMessage(0xB0, i % 20, i % 128), PackMessage(0x90, i % 90, 1 + i % 120),
                              PackMessage(0x80, (i * 7) % 90, 0), PackMessage(0xC0, i % 128),
                              PackMessage(0xE0, i % 128, (i / 3) % 128)};
    // Multiplying by 3 modulo 5 visits all five kinds in the order 0, 3, 1, 4, 2; entry 7 is a
    // note-on for key 7 at velocity 8.
    list.Append(i * 1000, kinds[(i * 3) % 5], i);
  }
  ChaseIndex index;
  ASSERT_EQ(index.Build(list), 1);
  // The end is exclusive, so 0 gives an untouched state; 5000 lies past the 1000 entries and must
  // equal the full walk.
  for (int32_t end : {0, 1, 255, 256, 257, 511, 512, 513, 767, 999, 1000, 5000}) {
    ChaseState fromIndex, walked;
    index.StateBefore(list, end, fromIndex);
    for (int32_t i = 0; i < std::min(end, list.count); ++i) walked.Apply(list.entries[i].message);
    EXPECT_TRUE(SameState(fromIndex, walked)) << "end " << end;
  }
}
