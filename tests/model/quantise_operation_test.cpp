/*
 * Checks quantising at two levels: first the arithmetic that takes one tick to its grid point,
 * then the edits that apply it to the notes of a song. Both start from the same sixteenth grid
 * options, which a case then alters. The edit tests build a fresh small song, set selection flags
 * directly, run the operation, and compare its return value, the resulting text or ticks, and the
 * undo history.
 */
#include "model/quantise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model/operation_test_support.h"

namespace {

using operation_test::SmallSong;
using operation_test::SongBytes;
using operation_test::SongText;

// Options not set here keep their defaults, so a case differs from the others only in what it
// changes itself.
QuantiseOptions Sixteenths() {
  QuantiseOptions o;
  o.grid.exponent = 4;  // 120 ticks at 480 a quarter
  return o;
}

struct TickCase {
  const char* name;
  QuantiseOptions options;
  int tick;
  int expected;
};

std::vector<TickCase> TickCases() {
  // Applies one change to a fresh copy of the sixteenth options, so no case can affect another.
  auto with = [](auto change) {
    QuantiseOptions o = Sixteenths();
    change(o);
    return o;
  };
  // With swing, odd grid points shift by up to a third of a step: 150 is nearest to 120, which
  // full swing puts at 120 + 40 = 160 and half swing at 140. Strength scales the distance moved:
  // 70 is 50 short of 120, so half strength gives 95. With the window at 50, tick 50 is too far
  // from 0 to move, while 100, only 20 from 120, does.
  return {
      {"down to the nearest point", Sixteenths(), 50, 0},
      {"up to the nearest point", Sixteenths(), 70, 120},
      {"on a point stays", Sixteenths(), 240, 240},
      {"half strength goes half way", with([](QuantiseOptions& o) { o.strength = 50; }), 70, 95},
      {"no strength leaves it", with([](QuantiseOptions& o) { o.strength = 0; }), 70, 70},
      {"full swing makes the off-beat a third late", with([](QuantiseOptions& o) { o.swing = 100; }), 150, 160},
      {"the on-beat does not swing", with([](QuantiseOptions& o) { o.swing = 100; }), 230, 240},
      {"half swing", with([](QuantiseOptions& o) { o.swing = 50; }), 150, 140},
      {"outside the window stays", with([](QuantiseOptions& o) { o.window = 50; }), 50, 50},
      {"inside the window moves", with([](QuantiseOptions& o) { o.window = 50; }), 100, 120},
      {"eighth triplets", with([](QuantiseOptions& o) { o.grid = {3, GridFeel::kTriplet}; }), 170, 160},
      {"dotted eighths", with([](QuantiseOptions& o) { o.grid = {3, GridFeel::kDotted}; }), 200, 360},
      {"whole notes", with([](QuantiseOptions& o) { o.grid = {0, GridFeel::kStraight}; }), 1000, 1920},
      {"sixty-fourths", with([](QuantiseOptions& o) { o.grid = {6, GridFeel::kStraight}; }), 31, 30},
  };
}

TEST(Quantise, TicksGoToTheNearestGridPointAsTheOptionsSay) {
  for (const TickCase& c : TickCases()) {
    EXPECT_EQ(QuantisedTick(c.tick, 480, c.options), c.expected) << c.name;
  }
}

// A played phrase: the notes of A a little off the beat.
void Loosen(SmallSong& f) {
  // One offset per note, so A may hold no more than four. Ends move by half, rounded towards zero
  // (-7 gives -3), so lengths change too: the first note becomes 13-486.
  const int offsets[] = {13, -20, 50, -7};
  int i = 0;
  for (CObjectEvent* e = f.a->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() != kStatusNote) continue;
    e->tick += offsets[i];
    static_cast<CObjectEventNote*>(e)->endTick += offsets[i] / 2;
    ++i;
  }
}

struct NoteCase {
  const char* name;
  QuantiseMoves moves;
  int selectedOnly;  // the first and third note of A selected, else the sequence A
  // Events appear in list order, not tick order, so the controller at 960 follows the notes.
  std::string expectedA;
};

TEST(Quantise, MovesStartsEndsOrWholeNotesInOneStep) {
  const std::vector<NoteCase> cases = {
      {"starts of the whole sequence", QuantiseMoves::kStarts, 0,
       "t0 0-1920 A: 0-486 p60 v80 480-950 p61 v90 960-1465 p62 v100 1440-1917 p63 v110 960 cc7=90 1000 bend1/70"},
      {"ends", QuantiseMoves::kEnds, 0,
       "t0 0-1920 A: 13-480 p60 v80 460-960 p61 v90 1010-1440 p62 v100 1433-1920 p63 v110 960 cc7=90 1000 bend1/70"},
      {"whole notes keep their lengths", QuantiseMoves::kWholeNotes, 0,
       "t0 0-1924 A: 0-473 p60 v80 480-970 p61 v90 960-1415 p62 v100 1440-1924 p63 v110 960 cc7=90 1000 bend1/70"},
      {"only the selected notes", QuantiseMoves::kStarts, 1,
       "t0 0-1920 A: 0-486 p60 v80 460-950 p61 v90 960-1465 p62 v100 1433-1917 p63 v110 960 cc7=90 1000 bend1/70"},
  };
  for (const NoteCase& c : cases) {
    SmallSong f;
    Loosen(f);
    if (c.selectedOnly) {
      int i = 0;
      for (CObjectEvent* e = f.a->firstEvent; e != nullptr; e = e->next) {
        if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = (i++ % 2 == 0);
      }
    } else {
      f.a->selected = 1;
    }
    // Taken after loosening, since undo must return to the played phrase, not to the even notes.
    // Loosening writes the fields directly and adds no history step, which keeps the step count at
    // one.
    const std::vector<uint8_t> before = SongBytes(f.song);
    QuantiseOptions o = Sixteenths();
    o.grid.exponent = 3;  // eighths: 240
    o.moves = c.moves;
    ASSERT_EQ(c.selectedOnly ? QuantiseSelectedNotes(f.song, f.a, o) : QuantiseSelectedSequences(f.song, o), 1) << c.name;
    EXPECT_EQ(SongText(f.song)[0], c.expectedA) << c.name;
    operation_test::ExpectOneUndoableStep(f.song, before);
  }
}

TEST(Quantise, NothingToMoveIsNoStep) {
  SmallSong f;
  f.a->selected = 1;  // every note of A already on the grid
  EXPECT_EQ(QuantiseSelectedSequences(f.song, Sixteenths()), 0);
  EXPECT_EQ(QuantiseSelectedNotes(f.song, f.b, Sixteenths()), 0);  // none of B selected
  EXPECT_EQ(f.song.history.StepCount(), 0u);
  EXPECT_EQ(f.song.GetModified(), 0);
}

TEST(Quantise, ASequenceGrowsToHoldANoteMovedPastItsEnd) {
  SmallSong f;
  // The cast holds because B contains only notes.
  CObjectEventNote* last = static_cast<CObjectEventNote*>(f.b->lastEvent);
  last->tick = 3790;
  last->endTick = 3830;
  last->selected = 1;
  QuantiseOptions o = Sixteenths();
  o.moves = QuantiseMoves::kWholeNotes;
  ASSERT_EQ(QuantiseSelectedNotes(f.song, f.b, o), 1);
  // 3790 is nearest to 3840, and the length of 40 is kept, so the note ends at 3880 and both the
  // sequence and the song must stretch from 3840.
  EXPECT_EQ(last->tick, 3840);
  EXPECT_EQ(f.b->endTick, 3880);
  EXPECT_EQ(f.song.GetSongEnd(), 3880);
}

}  // namespace
