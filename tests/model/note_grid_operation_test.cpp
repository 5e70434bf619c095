#include "model/note_grid.h"

#include <gtest/gtest.h>

#include "tests/model/operation_test_support.h"
#include "views/editors/matrix_geometry.h"
#include "views/editors/matrix_view.h"
#include "views/editors/note_drag.h"

namespace {

// At 100 pixels a quarter and 480 ticks a quarter with tick 0 at x 10, pixel x is tick
// (x − 10) × 4.8 rounded down.
int XOfTick(int tick) { return 10 + (tick * 100 + 479) / 480; }

TEST(NoteGrid, StepsOfEveryFeel) {
  struct Case {
    NoteGrid grid;
    int64_t ticks;
  } cases[] = {
      {{0, GridFeel::kStraight}, 1920}, {{2, GridFeel::kStraight}, 480}, {{3, GridFeel::kTriplet}, 160},
      {{2, GridFeel::kTriplet}, 320},   {{3, GridFeel::kDotted}, 360},  {{6, GridFeel::kStraight}, 30},
      {{6, GridFeel::kTriplet}, 20},    {{6, GridFeel::kDotted}, 45},   {{9, GridFeel::kStraight}, 30},
  };
  for (const Case& c : cases) EXPECT_EQ(c.grid.Ticks(480), c.ticks) << c.grid.exponent << "/" << int(c.grid.feel);
  EXPECT_EQ((NoteGrid{6, GridFeel::kTriplet}.Ticks(3)), 1);  // never below a tick
}

TEST(NoteGrid, NearestGridPoint) {
  struct Case {
    int64_t tick, step, expected;
  } cases[] = {
      {0, 120, 0},   {59, 120, 0},   {60, 120, 120},  {179, 120, 120}, {180, 120, 240}, {-59, 120, 0},
      {-61, 120, -120}, {-60, 120, 0}, {1000, 160, 960}, {1040, 160, 1120}, {77, 1, 77}, {77, 0, 77},
      {INT32_MAX, 120, 2147483640}, {2147483600, 120, 2147483640},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestGridPoint(c.tick, c.step), c.expected) << c.tick << " " << c.step;
}

TEST(NoteGrid, DrawingAndDraggingFollowTheFeelTheSnapAndShift) {
  operation_test::SmallSong f;
  CSong& song = f.song;
  MatrixView view;
  NoteDrag drag;
  view.sequence = f.b;
  view.offsetY = 0;
  const int y = (119 - 72) * 10 + 5;  // the row of B's first note
  song.SetNoteGrid(3);
  song.noteGridFeel = static_cast<int>(GridFeel::kTriplet);
  EXPECT_EQ(song.NoteGridStep(), 160);
  song.noteGridSnap = 0;
  EXPECT_EQ(song.NoteGridStep(), 1);
  song.noteGridSnap = 1;
  song.freeDrag = 1;
  EXPECT_EQ(song.NoteGridStep(), 1);
  song.freeDrag = 0;

  // A new note starts on the triplet grid: tick 2500 is down to 2400 (15 × 160).
  ASSERT_EQ(NoteDrag::CreateNoteAt(song, &view, XOfTick(2500), y), 1);
  EXPECT_EQ(song.lists.sequenceHead->next->lastEvent->tick, 2400);

  // The first note dragged by 70 ticks moves one triplet eighth on the grid…
  CObjectEventNote* first = static_cast<CObjectEventNote*>(f.b->firstEvent);
  const int x = XOfTick(1930);
  ASSERT_EQ(drag.SelectNoteAt(song, &view, x, y, SelectionMode::Replace, nullptr), first);
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, x + 20, y, first), 0);  // 96 ticks: less than a step
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, x + 40, y, first), 1);  // 192 ticks
  EXPECT_EQ(first->tick, 1920 + 160);
  // …and with Shift it follows the pointer by the tick from where the press was.
  song.freeDrag = 1;
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, x + 45, y, first), 1);
  EXPECT_EQ(first->tick, 1920 + MatrixGeometry(song, &view).XToTick(x + 45) - MatrixGeometry(song, &view).XToTick(x));
  // A free resize puts the end under the pointer.
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, XOfTick(2500), first), 1);
  EXPECT_EQ(first->endTick, MatrixGeometry(song, &view).XToTick(XOfTick(2500)));
}

}  // namespace
