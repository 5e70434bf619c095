#include <gtest/gtest.h>

#include "song_test_support.h"
#include "views/arrangement/arrangement_geometry.h"
#include "views/arrangement/sequence_drag.h"

namespace {

// The selection moves by a tick distance, not to a position or by a bare integer.
template <class T>
concept MovesSelectionBy = requires(CSong& song, T t) { song.MoveSelectedBy(t, 0); };
static_assert(MovesSelectionBy<TickLength> && !MovesSelectionBy<int> && !MovesSelectionBy<TickPosition>);
template <class T>
concept MovesNotesBy = requires(CSong& song, T t) { song.MoveSelectedNotesBy(nullptr, t, 0); };
static_assert(MovesNotesBy<TickLength> && !MovesNotesBy<int> && !MovesNotesBy<TickPosition>);

// Q = 480, zoom 10, track height 25, no scrolling: x = 10 + tick / 48, y = 25 × track.
class Arrangement : public ::testing::Test {
protected:
  void SetUp() override {
    song.Reset();
    song.SetObserver(&observer);
  }
  CSong song;
  RecordingObserver observer;
  SequenceDrag drag;
};

TEST_F(Arrangement, CoordinateConversions) {
  const std::pair<int, int> ticks[] = {{10, 0}, {20, 480}, {5, -240}, {50, 1920}};
  for (const auto& [x, tick] : ticks) EXPECT_EQ(ArrangementGeometry(song).XToTick(x), tick) << x;
  const std::pair<int, int> tracks[] = {{24, 0}, {25, 1}, {399, 15}, {400, -1}, {-30, -1}};
  for (const auto& [y, track] : tracks) EXPECT_EQ(ArrangementGeometry(song).YToTrack(y), track) << y;
  song.SetScrollX(-100);
  song.SetScrollY(-50);
  EXPECT_EQ(ArrangementGeometry(song).XToTick(-90), 0);
  EXPECT_EQ(ArrangementGeometry(song).YToTrack(0), 2);
  // Damaged geometry from a file never divides by zero or reaches past the 16 tracks.
  song.params.zoom = 0;
  song.params.trackHeight = 0;
  song.params.trackCount = 40;
  EXPECT_EQ(ArrangementGeometry(song).XToTick(-89), 480);
  EXPECT_EQ(ArrangementGeometry(song).YToTrack(-50 + 16), -1);
}

TEST_F(Arrangement, HitZones) {
  CSequence* s = MakeSequence(song, 0, 0, 1920);
  struct Case { int x, part; bool hit; };
  const Case cases[] = {{46, kHitBody, true}, {47, kHitRightEnd, true}, {50, kHitRightEnd, true},
                        {51, kHitNothing, false}, {10, kHitBody, true}, {9, kHitNothing, false}};
  for (const Case& c : cases) {
    int part = -1;
    EXPECT_EQ(ArrangementGeometry(song).HitTestSequence(c.x, 10, &part), c.hit ? s : nullptr) << c.x;
    EXPECT_EQ(part, c.part) << c.x;
  }
  EXPECT_EQ(ArrangementGeometry(song).HitTestSequence(46, 30, nullptr), nullptr);  // track 1
  // Overlaps: the earlier sequence in the list wins.
  MakeSequence(song, 0, 960, 2880);
  EXPECT_EQ(ArrangementGeometry(song).HitTestSequence(40, 10, nullptr), s);
}

TEST_F(Arrangement, SelectKeepsOrReplacesTheSelection) {
  CSequence* a = MakeSequence(song, 0, 0, 1920);
  CSequence* b = MakeSequence(song, 1, 0, 1920);
  int part = 0;
  EXPECT_EQ(drag.SelectSequenceAt(song, 20, 10, SelectionMode::Replace, &part), a);
  EXPECT_EQ(part, kHitBody);
  EXPECT_EQ(drag.SelectSequenceAt(song, 20, 30, SelectionMode::Add, nullptr), b);  // Shift adds
  EXPECT_EQ(a->selected + b->selected, 2);
  EXPECT_EQ(drag.SelectSequenceAt(song, 20, 10, SelectionMode::Replace, nullptr), a);  // already selected: both stay
  EXPECT_EQ(b->selected, 1);
  EXPECT_EQ(drag.anchorX, 20);
  EXPECT_EQ(drag.anchorY, 10);
  EXPECT_EQ(drag.SelectSequenceAt(song, 300, 10, SelectionMode::Add, nullptr), nullptr);  // empty space with Shift keeps
  EXPECT_EQ(a->selected + b->selected, 2);
  EXPECT_EQ(drag.SelectSequenceAt(song, 300, 10, SelectionMode::Replace, nullptr), nullptr);
  EXPECT_EQ(a->selected + b->selected, 0);
  EXPECT_EQ(song.currentSequence, nullptr);
  EXPECT_EQ(song.GetModified(), 0);  // selection is not content
}

TEST_F(Arrangement, CreateSnapsToWholeNotes) {
  CSequence* old = MakeSequence(song, 5, 0, 1920, "old", 1);
  EXPECT_EQ(SequenceDrag::CreateSequenceAt(song, 40, 30), 1);
  CSequence* s = song.lists.sequenceTail;
  EXPECT_EQ(s->track, 1);
  EXPECT_EQ(s->startTick, 0);
  EXPECT_EQ(s->endTick, 1920);
  EXPECT_STREQ(s->name, "Nouveau");
  EXPECT_EQ(s->selected, 1);
  EXPECT_EQ(old->selected, 0);
  EXPECT_EQ(song.GetModified(), 1);
  EXPECT_EQ(SequenceDrag::CreateSequenceAt(song, 50, 30), 1);
  EXPECT_EQ(song.lists.sequenceTail->startTick, 1920);
  EXPECT_EQ(song.lists.sequenceTail->endTick, 3840);
  EXPECT_EQ(SequenceDrag::CreateSequenceAt(song, 5, 30), 0);
  EXPECT_EQ(SequenceDrag::CreateSequenceAt(song, 40, 400), 0);
  EXPECT_EQ(CountSequences(song), 3);
}

TEST_F(Arrangement, ResizeGrowsAndShrinksByQuarters) {
  CSequence* s = MakeSequence(song, 0, 0, 1920, "s", 1);
  drag.SelectSequenceAt(song, 50, 10, SelectionMode::Replace, nullptr);
  EXPECT_EQ(SequenceDrag::ResizeSelected(song, 74), 1);
  EXPECT_EQ(s->endTick, 2400);
  EXPECT_EQ(song.GetModified(), 1);
  EXPECT_EQ(SequenceDrag::ResizeSelected(song, 56), 0);  // tick 2208: within half a quarter of the end, nothing
  EXPECT_EQ(SequenceDrag::ResizeSelected(song, 40), 1);
  EXPECT_EQ(s->endTick, 1920);

  // A note reaching the last quarter protects it.
  AddNoteAt(song, s, 0, 1500);
  EXPECT_EQ(SequenceDrag::ResizeSelected(song, 40), 0);
  EXPECT_EQ(s->endTick, 1920);

  CSequence* tiny = MakeSequence(song, 1, 0, 480, "t", 1);
  drag.SelectSequenceAt(song, 20, 30, SelectionMode::Replace, nullptr);
  EXPECT_EQ(SequenceDrag::ResizeSelected(song, 10), 0);
  EXPECT_EQ(tiny->endTick, 480);
  EXPECT_EQ(SequenceDrag::ResizeSelected(song, 5), 0);  // left of tick 0
  song.currentSequence = nullptr;
  EXPECT_EQ(SequenceDrag::ResizeSelected(song, 100), 0);
}

TEST_F(Arrangement, MoveStepsByQuartersAndTracksWithEvents) {
  CSequence* a = MakeSequence(song, 0, 0, 1920, "a");
  CSequence* b = MakeSequence(song, 2, 960, 2880, "b");
  CObjectEventNote* note = AddNoteAt(song, b, 1000, 1200);
  CObjectEventControlChange* cc = song.AddControlChange(b);
  cc->tick = 1100;
  song.IndexControllerEvent(cc, 2);
  drag.SelectSequenceAt(song, 40, 60, SelectionMode::Replace, nullptr);  // b (x 40 = tick 1440)
  drag.SelectSequenceAt(song, 20, 10, SelectionMode::Add, nullptr);  // add a, which becomes current
  drag.SelectSequenceAt(song, 40, 60, SelectionMode::Replace, nullptr);  // press on b again: selection kept, b current
  song.SetModified(0);

  const int start = drag.anchorX;
  EXPECT_EQ(drag.MoveSelected(song, start + 9, 60), 0);  // d = 432 < 480
  EXPECT_EQ(song.GetModified(), 0);
  EXPECT_EQ(drag.MoveSelected(song, start + 10, 60), 1);  // d = 480
  EXPECT_EQ(a->startTick, 480);
  EXPECT_EQ(b->startTick, 1440);
  EXPECT_EQ(b->endTick, 3360);
  EXPECT_EQ(note->tick, 1480);
  EXPECT_EQ(note->endTick, 1680);
  EXPECT_EQ(cc->tick, 1580);
  EXPECT_EQ(cc->indexEntry->tick, 1580);
  EXPECT_EQ(drag.anchorX, start);  // the press stays the reference for the whole drag
  EXPECT_EQ(song.GetModified(), 1);
  EXPECT_EQ(drag.MoveSelected(song, start + 19, 60), 0);  // 1.9 quarters from the press: still one

  // A fast drag follows the pointer in one move: 14 quarters right of the press ...
  EXPECT_EQ(drag.MoveSelected(song, start + 140, 60), 1);
  EXPECT_EQ(a->startTick, 14 * 480);
  EXPECT_EQ(b->startTick, 960 + 14 * 480);
  EXPECT_EQ(note->tick, 1000 + 14 * 480);
  EXPECT_EQ(cc->indexEntry->tick, 1100 + 14 * 480);
  // ... and back to the press.
  EXPECT_EQ(drag.MoveSelected(song, start, 60), 1);
  EXPECT_EQ(a->startTick, 0);
  EXPECT_EQ(b->startTick, 960);
  // a cannot go left of tick 0; b still can, as far as the pointer goes.
  EXPECT_EQ(drag.MoveSelected(song, start - 10, 60), 1);
  EXPECT_EQ(a->startTick, 0);
  EXPECT_EQ(b->startTick, 480);
  // Far left in one move: b stops at tick 0 as a slow drag would stop it.
  EXPECT_EQ(drag.MoveSelected(song, start - 300, 60), 1);
  EXPECT_EQ(a->startTick, 0);
  EXPECT_EQ(b->startTick, 0);
  EXPECT_EQ(b->endTick, 1920);
  EXPECT_EQ(note->tick, 40);
  // Back at the press, b under the pointer is where it started; a took the same steps.
  EXPECT_EQ(drag.MoveSelected(song, start, 60), 1);
  EXPECT_EQ(b->startTick, 960);
  EXPECT_EQ(a->startTick, 960);

  // Track moves follow the current sequence (b, track 2 → 4); a moves from 0 to 2.
  EXPECT_EQ(drag.MoveSelected(song, drag.anchorX, 110), 1);
  EXPECT_EQ(b->track, 4);
  EXPECT_EQ(a->track, 2);
  EXPECT_EQ(cc->indexEntry->track, 4);
  // b to track 15 would take a to 13; b to 15 + 1 is outside and refused by YToTrack.
  EXPECT_EQ(drag.MoveSelected(song, drag.anchorX, 15 * 25), 1);
  EXPECT_EQ(b->track, 15);
  EXPECT_EQ(a->track, 13);
  EXPECT_EQ(drag.MoveSelected(song, drag.anchorX, 16 * 25), 0);
  // From a's point of view: making a current and dragging to track 0 moves b to 2.
  song.currentSequence = a;
  EXPECT_EQ(drag.MoveSelected(song, drag.anchorX, 0), 1);
  EXPECT_EQ(a->track, 0);
  EXPECT_EQ(b->track, 2);
}

TEST_F(Arrangement, MoveKeepsTracksInRangePerSequence) {
  CSequence* low = MakeSequence(song, 0, 0, 1920, "low", 1);
  CSequence* high = MakeSequence(song, 14, 0, 1920, "high", 1);
  song.currentSequence = low;
  drag.anchorX = 20;
  EXPECT_EQ(drag.MoveSelected(song, 20, 2 * 25), 1);  // Δ = +2: high would reach 16 and stays
  EXPECT_EQ(low->track, 2);
  EXPECT_EQ(high->track, 14);
}

TEST_F(Arrangement, DuplicateTwoSelected) {
  CSequence* a = MakeSequence(song, 0, 0, 1920, "A", 1);
  MakeSequence(song, 1, 0, 1920, "between");
  CSequence* b = MakeSequence(song, 2, 0, 1920, "B", 1);
  song.currentSequence = b;
  EXPECT_EQ(song.DuplicateSelected(), 1);
  // Three originals plus two copies: the copies are selected and appended to the same list, yet
  // must not be copied again in the same pass.
  EXPECT_EQ(CountSequences(song), 5);
  CSequence* copyA = b->next;
  ASSERT_NE(copyA, nullptr);
  CSequence* copyB = copyA->next;
  ASSERT_NE(copyB, nullptr);
  EXPECT_STREQ(copyA->name, "Copie A");
  EXPECT_STREQ(copyB->name, "Copie B");
  EXPECT_EQ(copyA->selected + copyB->selected, 2);
  // The selection passes from the originals to the copies, and the last copy becomes current.
  EXPECT_EQ(a->selected + b->selected, 0);
  EXPECT_EQ(song.currentSequence, copyB);
  EXPECT_EQ(song.GetModified(), 1);

  song.DeselectAll();
  song.SetModified(0);
  EXPECT_EQ(song.DuplicateSelected(), 0);
  EXPECT_EQ(song.GetModified(), 0);
}

TEST_F(Arrangement, DeleteSelectedClosesWindows) {
  CSequence* a = MakeSequence(song, 0, 0, 1920, "A", 1);
  a->matrixWindowId = 10003;
  MakeSequence(song, 1, 0, 1920, "kept");
  MakeSequence(song, 2, 0, 1920, "B", 1);
  // The selected sequences are the head and the tail, so both ends of the list must be relinked
  // around "kept".
  EXPECT_EQ(song.DeleteSelected(), 1);
  EXPECT_EQ(CountSequences(song), 1);
  EXPECT_STREQ(song.lists.sequenceHead->name, "kept");
  EXPECT_EQ(observer.closedWindows, std::vector<int>{10003});
  EXPECT_EQ(song.GetModified(), 1);
  song.SetModified(0);
  EXPECT_EQ(song.DeleteSelected(), 0);
  EXPECT_EQ(song.GetModified(), 0);
}

TEST_F(Arrangement, MergeAbsorbsTheNextSequenceAndMarksModified) {
  CSequence* a = MakeSequence(song, 0, 0, 1920, "A", 1);
  AddNoteAt(song, a, 0, 480);
  // This sequence sits between A and B in the list but on another track, so the merge partner must
  // be found by track and time, not by the next pointer.
  CSequence* other = MakeSequence(song, 1, 1920, 3840, "other track");
  CSequence* b = MakeSequence(song, 0, 1920, 3840, "B");
  b->listWindowId = 10004;
  AddNoteAt(song, b, 2000, 2400);
  CObjectEventProgramChange* pc = song.AddProgramChange(b);
  pc->tick = 2500;
  pc->program = 9;
  song.IndexControllerEvent(pc, 0);
  song.SetModified(0);

  EXPECT_EQ(song.MergeWithNext(a), 1);
  EXPECT_EQ(a->endTick, 3840);
  EXPECT_STREQ(a->name, "A");
  EXPECT_EQ(EventTicks(a), (std::vector<int>{0, 2000, 2500}));
  EXPECT_EQ(a->lastEvent, pc);
  EXPECT_EQ(CountSequences(song), 2);
  // B disappears in the merge, so its open list window has to be closed.
  EXPECT_EQ(observer.closedWindows, std::vector<int>{10004});
  EXPECT_EQ(song.GetProgramAt(0, 2500), 9);  // the moved event keeps its index entry
  EXPECT_EQ(song.GetModified(), 1);

  EXPECT_EQ(song.MergeWithNext(other), 0);  // nothing to its right on track 1
  EXPECT_EQ(song.MergeWithNext(nullptr), 0);
}

TEST_F(Arrangement, MergeSelectedWorksRightToLeft) {
  CSequence* a = MakeSequence(song, 0, 0, 960, "A", 1);
  CSequence* b = MakeSequence(song, 0, 960, 1920, "B", 1);
  MakeSequence(song, 0, 1920, 2880, "C");
  MakeSequence(song, 3, 0, 480, "alone", 1);
  song.SetModified(0);
  // Going left to right, A would absorb B and leave C behind. From the right, B grows to 2880
  // first and A then takes it whole. The pointer b must not be used afterwards.
  EXPECT_EQ(song.MergeSelected(), 1);
  // B absorbed C, then A absorbed B; the lone sequence had nothing to merge.
  EXPECT_EQ(CountSequences(song), 2);
  EXPECT_EQ(song.lists.sequenceHead, a);
  EXPECT_EQ(a->endTick, 2880);
  EXPECT_EQ(song.FirstSelectedSequence(), nullptr);
  EXPECT_EQ(song.GetModified(), 1);
  (void)b;
}

TEST_F(Arrangement, SplitKeepsEventsAtTheCutOnTheLeftAndMarksModified) {
  CSequence* s = MakeSequence(song, 3, 0, 1920, "Piano", 1);
  CObjectEventNote* across = AddNoteAt(song, s, 500, 1500);
  CObjectEventNote* at = AddNoteAt(song, s, 960, 1000);
  AddNoteAt(song, s, 961, 1000, 72);
  CObjectEventControlChange* cc = song.AddControlChange(s);
  cc->tick = 1200;
  song.IndexControllerEvent(cc, 3);
  song.SetModified(0);

  // Events are divided by start tick: those up to and including 960 stay left, so the note from
  // 500 to 1500 stays although it ends past the cut.
  EXPECT_EQ(song.SplitSequence(s, 960), 1);
  CSequence* right = s->next;
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(s->endTick, 960);
  EXPECT_EQ(right->startTick, 960);
  EXPECT_EQ(right->endTick, 1920);
  EXPECT_EQ(right->track, 3);
  EXPECT_EQ(right->selected, 0);
  EXPECT_STREQ(right->name, "Piano");
  EXPECT_EQ(EventTicks(s), (std::vector<int>{500, 960}));
  EXPECT_EQ(s->firstEvent, across);
  EXPECT_EQ(s->lastEvent, at);
  EXPECT_EQ(EventTicks(right), (std::vector<int>{961, 1200}));
  EXPECT_EQ(static_cast<CObjectEventNote*>(right->firstEvent)->note, 72);
  auto* movedCc = static_cast<CObjectEventControlChange*>(right->lastEvent);
  EXPECT_EQ(movedCc, cc);  // relinked, not copied
  ASSERT_NE(movedCc->indexEntry, nullptr);
  EXPECT_EQ(movedCc->indexEntry->track, 3);
  // Sixteen entries are the track programs indexed by Reset; the extra one belongs to cc, so the
  // split neither loses nor doubles it.
  EXPECT_EQ(CountIndexEntries(song), 16 + 1);  // the old entry went with the old event
  EXPECT_EQ(song.GetModified(), 1);

  // The cut must lie strictly inside the sequence, which now spans 0–960; its own start and end
  // are refused as well.
  for (int tick : {0, 960, 1920, 5000}) EXPECT_EQ(song.SplitSequence(s, tick), 0) << tick;
  right->selected = 0;
  EXPECT_EQ(song.SplitSequence(right, 1500), 0);  // not selected
}

TEST_F(Arrangement, SplitSelectedAtSplitsEachOnce) {
  CSequence* a = MakeSequence(song, 0, 0, 1920, "a", 1);
  CSequence* b = MakeSequence(song, 1, 480, 3840, "b", 1);
  MakeSequence(song, 2, 0, 1920, "unselected");
  song.SetModified(0);
  EXPECT_EQ(song.SplitSelected(ArrangementGeometry(song).XToTick(30)), 1);  // tick 960
  EXPECT_EQ(CountSequences(song), 5);
  EXPECT_EQ(a->endTick, 960);
  EXPECT_EQ(b->endTick, 960);
  EXPECT_EQ(song.lists.sequenceTail->startTick, 960);
  EXPECT_EQ(song.GetModified(), 1);
  song.SetModified(0);
  EXPECT_EQ(song.SplitSelected(ArrangementGeometry(song).XToTick(12)), 1);  // tick 96 inside a only
  EXPECT_EQ(CountSequences(song), 6);
}

TEST_F(Arrangement, EditsPastTheSongEndMoveItThereAndNoEditPullsItBack) {
  // Song end at bar 2 (tick 1920); x = 10 + tick / 48.
  struct Case {
    const char* what;
    void (*edit)(CSong&);
    int end;
  };
  const Case cases[] = {
      {"drawn in bar 1", [](CSong& s) { SequenceDrag::CreateSequenceAt(s, 20, 10); }, 1920},
      {"drawn in bar 3", [](CSong& s) { SequenceDrag::CreateSequenceAt(s, 90, 10); }, 5760},
      {"grown by a quarter", [](CSong& s) {
         MakeSequence(s, 0, 0, 1920, "s", 1);
         SequenceDrag drag;
         drag.SelectSequenceAt(s, 45, 10, SelectionMode::Replace, nullptr);
         SequenceDrag::ResizeSelected(s, 74);
       }, 2400},
      {"shrunk", [](CSong& s) {
         MakeSequence(s, 0, 0, 2400, "s", 1);
         SequenceDrag drag;
         drag.SelectSequenceAt(s, 45, 10, SelectionMode::Replace, nullptr);
         SequenceDrag::ResizeSelected(s, 40);
       }, 1920},
      {"moved by two quarters", [](CSong& s) {
         MakeSequence(s, 0, 0, 1920, "s", 1);
         SequenceDrag drag;
         drag.SelectSequenceAt(s, 20, 10, SelectionMode::Replace, nullptr);
         drag.MoveSelected(s, 40, 10);
       }, 2880},
  };
  for (const Case& c : cases) {
    song.Reset();
    song.SetSongEnd(1920);
    c.edit(song);
    EXPECT_EQ(song.GetSongEnd(), c.end) << c.what;
  }
}

TEST_F(Arrangement, HasEventsFrom) {
  CSequence* s = MakeSequence(song, 0, 0, 1920);
  EXPECT_EQ(song.HasEventsFrom(s, 0), 0);
  AddNoteAt(song, s, 100, 700);
  CObjectEventPitchBend* pb = song.AddPitchBend(s);
  pb->tick = 300;
  // A note counts until its end, inclusive: 700 is found, 701 is not. The pitch bend at 300 is
  // last in the list, so looking at the last event alone would miss the note.
  const std::pair<int, int> cases[] = {{700, 1}, {701, 0}, {300, 1}, {0, 1}};
  for (const auto& [tick, answer] : cases) EXPECT_EQ(song.HasEventsFrom(s, tick), answer) << tick;
  EXPECT_EQ(song.HasEventsFrom(nullptr, 0), 0);
}

}  // namespace
