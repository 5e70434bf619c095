/*
 * Checks that time signature changes are addressed by bar, kept in bar order, and refused without
 * side effects when the input is bad. Prepare gives each test the same three changes, and a table
 * of set, edit and remove cases runs against them, each on a fresh song. The other tests follow
 * the effect on ticks, since the tick of a change depends on the lengths of the bars before it,
 * and on undo and redo.
 */
#include "model/signature_changes.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/song.h"

namespace {

using Changes = std::vector<SignatureChange>;

// A new song (4/4 at bar 0) with 3/4 at bar 4 and 6/8 at bar 8.
void Prepare(CSong& song) {
  song.Reset();
  // ASSERT_EQ returns from the enclosing function and so needs one that returns void; the song is
  // therefore filled in through a reference.
  ASSERT_EQ(SetSignatureChange(song, {4, 3, 4}), 1);
  ASSERT_EQ(SetSignatureChange(song, {8, 6, 8}), 1);
}

enum class Op { Set, Edit, Remove };
struct Case {
  const char* name;
  Op op;
  int fromBar;  // Edit and Remove
  // For Edit its bar is the target: fromBar 4 with {10, 3, 4} moves the change from bar 4 to bar
  // 10. Remove does not use it.
  SignatureChange change;
  int result;
  Changes after;
};

TEST(SignatureChanges, SetEditAndRemoveByBar) {
  const Changes before = {{0, 4, 4}, {4, 3, 4}, {8, 6, 8}};
  const Case cases[] = {
      {"set between keeps bar order", Op::Set, 0, {6, 5, 4}, 1, {{0, 4, 4}, {4, 3, 4}, {6, 5, 4}, {8, 6, 8}}},
      {"set at a bar replaces it", Op::Set, 0, {4, 7, 16}, 1, {{0, 4, 4}, {4, 7, 16}, {8, 6, 8}}},
      {"set after the last", Op::Set, 0, {20, 2, 2}, 1, {{0, 4, 4}, {4, 3, 4}, {8, 6, 8}, {20, 2, 2}}},
      {"the first may change its values", Op::Set, 0, {0, 12, 8}, 1, {{0, 12, 8}, {4, 3, 4}, {8, 6, 8}}},
      {"denominator not a power of two", Op::Set, 0, {6, 3, 3}, 0, before},
      {"denominator above 64", Op::Set, 0, {6, 3, 128}, 0, before},
      {"numerator 0", Op::Set, 0, {6, 0, 4}, 0, before},
      {"numerator above 99", Op::Set, 0, {6, 100, 4}, 0, before},
      {"negative bar", Op::Set, 0, {-1, 3, 4}, 0, before},
      {"bar past the last shown", Op::Set, 0, {kMaxSignatureBar + 1, 3, 4}, 0, before},
      {"edit values in place", Op::Edit, 4, {4, 5, 8}, 1, {{0, 4, 4}, {4, 5, 8}, {8, 6, 8}}},
      {"edit moves to another bar", Op::Edit, 4, {10, 3, 4}, 1, {{0, 4, 4}, {8, 6, 8}, {10, 3, 4}}},
      {"edit onto another change replaces it", Op::Edit, 4, {8, 2, 4}, 1, {{0, 4, 4}, {8, 2, 4}}},
      {"edit of a bar without a change", Op::Edit, 5, {5, 2, 4}, 0, before},
      {"the first is not moved", Op::Edit, 0, {2, 4, 4}, 0, before},
      {"the first takes new values", Op::Edit, 0, {0, 2, 2}, 1, {{0, 2, 2}, {4, 3, 4}, {8, 6, 8}}},
      {"edit refuses a bad signature", Op::Edit, 4, {4, 3, 5}, 0, before},
      {"remove", Op::Remove, 4, {}, 1, {{0, 4, 4}, {8, 6, 8}}},
      {"remove the last", Op::Remove, 8, {}, 1, {{0, 4, 4}, {4, 3, 4}}},
      {"the first stays", Op::Remove, 0, {}, 0, before},
      {"remove where none is", Op::Remove, 5, {}, 0, before},
  };
  for (const Case& c : cases) {
    CSong song;
    Prepare(song);
    ASSERT_EQ(ListSignatureChanges(song), before);
    // Prepare's own edits mark the song, so the flag is cleared to show the effect of this case
    // alone. The result, 1 or 0, then doubles as the expected flag.
    song.SetModified(0);
    const int result = c.op == Op::Set    ? SetSignatureChange(song, c.change)
                       : c.op == Op::Edit ? EditSignatureChange(song, c.fromBar, c.change)
                                          : RemoveSignatureChange(song, c.fromBar);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(ListSignatureChanges(song), c.after) << c.name;
    EXPECT_EQ(song.GetModified(), c.result) << c.name << ": only an edit marks the song";
  }
}

// The ticks follow the bars: 4 bars of 4/4, 4 of 3/4, then 6/8.
TEST(SignatureChanges, TicksAndPositionsFollowTheChanges) {
  CSong song;
  Prepare(song);
  const int q = song.GetTicksPerQuarter();
  uint8_t bytes[4];
  song.GetTimeSignatureAt(16 * q - 1, bytes);
  EXPECT_EQ(bytes[0], 4);
  // Four bars of four quarters end at quarter 16, so 3/4 starts exactly here and the tick before
  // still reads 4/4.
  song.GetTimeSignatureAt(16 * q, bytes);
  EXPECT_EQ(bytes[0], 3);
  // The second byte is the denominator as a power of two: 2 for 4, 3 for 8. The third counts MIDI
  // clocks per click, 24 to a quarter.
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 24);
  // 16 + 4 × 3 = 28 quarters before the 6/8.
  song.GetTimeSignatureAt(28 * q, bytes);
  EXPECT_EQ(bytes[0], 6);
  EXPECT_EQ(bytes[1], 3);
  EXPECT_EQ(bytes[2], 12) << "a click on every eighth";
  EXPECT_EQ(song.TickToBar(28 * q), 8);
  // The 6/8 stays at bar 8 while its tick moves: eight bars of 4/4 put it at quarter 32, and
  // quarter 28 becomes the start of bar 7.
  ASSERT_EQ(RemoveSignatureChange(song, 4), 1);
  EXPECT_EQ(song.TickToBar(28 * q), 7) << "bars 4-7 are 4/4 again";
  EXPECT_EQ(song.NextSignatureTick(0), 32 * q);
}

TEST(SignatureChanges, UndoGivesTheListBack) {
  CSong song;
  Prepare(song);
  const Changes before = ListSignatureChanges(song);
  const struct {
    const char* name;
    bool (*edit)(CSong&);
  } gestures[] = {
      {"set", [](CSong& s) { return SetSignatureChange(s, {2, 7, 8}); }},
      {"edit", [](CSong& s) { return EditSignatureChange(s, 4, {12, 5, 4}); }},
      {"remove", [](CSong& s) { return RemoveSignatureChange(s, 8); }},
  };
  for (const auto& g : gestures) {
    {
      // The inner block ends the step before Undo is called; without it the scope would still be
      // open at that point.
      EditStepScope step(song, "Signature");
      ASSERT_EQ(g.edit(song), 1) << g.name;
    }
    const Changes edited = ListSignatureChanges(song);
    // Without this check, an edit that changed nothing would pass the undo comparison.
    ASSERT_NE(edited, before) << g.name;
    ASSERT_EQ(song.history.Undo(song), 1) << g.name;
    EXPECT_EQ(ListSignatureChanges(song), before) << g.name;
    EXPECT_EQ(song.TickToBar(16 * song.GetTicksPerQuarter()), 4) << g.name << ": ticks recomputed";
    ASSERT_EQ(song.history.Redo(song), 1) << g.name;
    EXPECT_EQ(ListSignatureChanges(song), edited) << g.name;
    // Puts the starting list back for the next gesture.
    ASSERT_EQ(song.history.Undo(song), 1) << g.name;
  }
}

}  // namespace
