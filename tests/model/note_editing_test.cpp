#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "song_test_support.h"
#include "views/editors/matrix_geometry.h"
#include "views/editors/matrix_view.h"
#include "views/editors/note_drag.h"

namespace {

// Q = 480, grid 1/16 (120 ticks), 40 pixels per quarter, no scrolling:
// x = 10 + tick / 12, the row of pitch p from y = (119 − p) × 10.
int X(int tick) { return 10 + tick / 12; }
int Y(int pitch) { return (119 - pitch) * 10 + 5; }

class NoteGrid : public ::testing::Test {
protected:
  void SetUp() override {
    song.Reset();
    song.SetObserver(&observer);
    song.SetNoteGrid(4);
    sequence = MakeSequence(song, 0, 0, 1920);
    view.sequence = sequence;
    view.offsetX = 0;
    view.offsetY = 0;
    view.pixelsPerQuarter = 40;
  }
  CObjectEventNote* Note(int tick, int endTick, int pitch, int selected = 0) {
    CObjectEventNote* n = AddNoteAt(song, sequence, tick, endTick, pitch);
    n->selected = selected;
    return n;
  }
  CObjectEventKeyAfterTouch* Pressure(int tick, int pitch) {
    CObjectEventKeyAfterTouch* p = song.AddKeyPressure(sequence);
    p->tick = tick;
    p->note = pitch;
    return p;
  }
  int SelectedCount() const {
    int n = 0;
    for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
      if (e->GetStatus() == kStatusNote) n += static_cast<const CObjectEventNote*>(e)->selected;
    }
    return n;
  }

  CSong song;
  RecordingObserver observer;
  CSequence* sequence = nullptr;
  MatrixView view;
  NoteDrag drag;
};

TEST_F(NoteGrid, CoordinateConversions) {
  const std::pair<int, int> ticks[] = {{9, -1}, {10, 0}, {50, 480}, {57, 564}, {-500, -1}};
  for (const auto& [x, tick] : ticks) EXPECT_EQ(MatrixGeometry(song, &view).XToTick(x), tick) << x;
  const std::pair<int, int> pitches[] = {{0, 119},  {9, 119}, {10, 118}, {119, 108}, {120, 107},
                                         {1199, 0}, {1200, -1}, {-10, 120}, {-80, 127}, {-90, -1}};
  for (const auto& [y, pitch] : pitches) EXPECT_EQ(MatrixGeometry(song, &view).YToNote(y), pitch) << y;

  view.offsetX = -400;  // scrolled ten quarters to the right
  view.offsetY = -400;
  EXPECT_EQ(MatrixGeometry(song, &view).XToTick(10), 4800);
  EXPECT_EQ(MatrixGeometry(song, &view).YToNote(0), 79);
  // Far coordinates neither overflow nor leave the pitch range.
  EXPECT_EQ(MatrixGeometry(song, &view).YToNote(INT_MIN), -1);
  EXPECT_EQ(MatrixGeometry(song, &view).YToNote(INT_MAX), -1);
  EXPECT_EQ(MatrixGeometry(song, &view).XToTick(INT_MAX), INT_MAX);

  // No time axis: nothing divides by zero and no tick is found.
  view.pixelsPerQuarter = 0;
  EXPECT_EQ(MatrixGeometry(song, &view).XToTick(50), -1);
  view.pixelsPerQuarter = 40;
  song.params.ticksPerQuarter = 0;
  EXPECT_EQ(MatrixGeometry(song, &view).XToTick(50), -1);
  EXPECT_EQ(MatrixGeometry(song, nullptr).XToTick(50), -1);
  EXPECT_EQ(MatrixGeometry(song, nullptr).YToNote(50), -1);
}

TEST_F(NoteGrid, HitZonesOfANote) {
  Pressure(600, 60);  // other events at the same place are not notes
  CObjectEventNote* n = Note(480, 960, 60);
  struct Case { int x, y, part; bool hit; };
  const Case cases[] = {
      {X(480), Y(60), kHitBody, true},      {X(720), Y(60), kHitBody, true},
      {X(912), Y(60), kHitBody, true},      {X(924), Y(60), kHitRightEnd, true},  // 924 ≥ 960 − 40
      {X(960), Y(60), kHitRightEnd, true},  {X(972), Y(60), kHitNothing, false},
      {X(468), Y(60), kHitNothing, false},  {X(720), Y(61), kHitNothing, false},
      {X(720), Y(59), kHitNothing, false},  {X(720), (119 - 60) * 10, kHitBody, true},
      {X(720), (119 - 60) * 10 + 9, kHitBody, true}, {5, Y(60), kHitNothing, false},
  };
  for (const Case& c : cases) {
    int part = -1;
    EXPECT_EQ(MatrixGeometry(song, &view).HitTestNote(c.x, c.y, &part), c.hit ? n : nullptr) << c.x << "," << c.y;
    EXPECT_EQ(part, c.part) << c.x << "," << c.y;
  }
  // Overlapping notes: the earlier in the list wins; a null part is allowed.
  Note(600, 1200, 60);
  EXPECT_EQ(MatrixGeometry(song, &view).HitTestNote(X(720), Y(60), nullptr), n);

  int part = -1;
  EXPECT_EQ(MatrixGeometry(song, nullptr).HitTestNote(X(720), Y(60), &part), nullptr);
  EXPECT_EQ(part, kHitNothing);
  view.sequence = nullptr;
  EXPECT_EQ(MatrixGeometry(song, &view).HitTestNote(X(720), Y(60), nullptr), nullptr);
}

TEST_F(NoteGrid, SelectionRules) {
  CObjectEventNote* a = Note(0, 480, 60);
  CObjectEventNote* b = Note(480, 960, 62);
  int part = -1;
  EXPECT_EQ(drag.SelectNoteAt(song, &view, X(240), Y(60), SelectionMode::Replace, &part), a);
  EXPECT_EQ(part, kHitBody);
  EXPECT_EQ(drag.anchorX, X(240));
  EXPECT_EQ(drag.anchorY, Y(60));
  EXPECT_EQ(drag.SelectNoteAt(song, &view, X(948), Y(62), SelectionMode::Add, &part), b);  // Shift adds
  EXPECT_EQ(part, kHitRightEnd);
  EXPECT_EQ(a->selected + b->selected, 2);
  // Without Shift, a press on a selected note leaves only that one selected.
  EXPECT_EQ(drag.SelectNoteAt(song, &view, X(240), Y(60), SelectionMode::Replace, nullptr), a);
  EXPECT_EQ(b->selected, 0);
  b->selected = 1;
  EXPECT_EQ(drag.SelectNoteAt(song, &view, X(1500), Y(60), SelectionMode::Add, &part), nullptr);  // empty, Shift: kept
  EXPECT_EQ(part, kHitNothing);
  EXPECT_EQ(SelectedCount(), 2);
  EXPECT_EQ(drag.SelectNoteAt(song, &view, X(1500), Y(60), SelectionMode::Replace, nullptr), nullptr);
  EXPECT_EQ(SelectedCount(), 0);
  EXPECT_EQ(drag.anchorX, X(1500));

  // A key of the keyboard selects exactly the notes of its pitch.
  CObjectEventNote* a2 = Note(960, 1200, 60);
  b->selected = 1;
  EXPECT_EQ(song.SelectNotesOfPitch(60, view.sequence), 1);
  EXPECT_EQ(a->selected + a2->selected, 2);
  EXPECT_EQ(b->selected, 0);
  for (int pitch : {-1, 128, 100}) {
    a->selected = 1;
    EXPECT_EQ(song.SelectNotesOfPitch(pitch, view.sequence), 0) << pitch;
    EXPECT_EQ(SelectedCount(), 0) << pitch;
  }
  a->selected = b->selected = 1;
  song.DeselectNotes(view.sequence);
  EXPECT_EQ(SelectedCount(), 0);
  song.DeselectNotes(nullptr);
  EXPECT_EQ(drag.SelectNoteAt(song, nullptr, X(240), Y(60), SelectionMode::Replace, nullptr), nullptr);
  EXPECT_EQ(song.GetModified(), 0);  // selection is not content
}

TEST_F(NoteGrid, CreateSnapsDownToTheGrid) {
  CObjectEventNote* old = Note(0, 120, 50, 1);
  sequence->startTick = 480;
  EXPECT_EQ(NoteDrag::CreateNoteAt(song, &view, 57, Y(72)), 1);  // tick 564
  auto* n = static_cast<CObjectEventNote*>(sequence->lastEvent);
  ASSERT_NE(n, old);
  EXPECT_EQ(n->tick, 480);
  EXPECT_EQ(n->endTick, 600);
  EXPECT_EQ(n->note, 72);
  EXPECT_EQ(n->velocity, 100);
  EXPECT_EQ(n->selected, 1);
  EXPECT_EQ(old->selected, 0);
  EXPECT_EQ(song.GetModified(), 1);

  // The length stays a sixteenth whatever the grid; the start follows the grid.
  song.SetNoteGrid(2);
  EXPECT_EQ(NoteDrag::CreateNoteAt(song, &view, X(900), Y(72)), 1);
  n = static_cast<CObjectEventNote*>(sequence->lastEvent);
  EXPECT_EQ(n->tick, 480);
  EXPECT_EQ(n->endTick, 600);
  // Both ends of the sequence's span are inside.
  EXPECT_EQ(NoteDrag::CreateNoteAt(song, &view, X(1920), Y(72)), 1);
  EXPECT_EQ(sequence->lastEvent->tick, 1920);
  EXPECT_EQ(NoteDrag::CreateNoteAt(song, &view, X(480), Y(72)), 1);
  EXPECT_EQ(SelectedCount(), 1);

  song.SetModified(0);
  const std::vector<int> before = EventTicks(sequence);
  const std::pair<int, int> refused[] = {{X(468), Y(72)}, {X(1932), Y(72)}, {5, Y(72)}, {X(600), 1200}};
  for (const auto& [x, y] : refused) EXPECT_EQ(NoteDrag::CreateNoteAt(song, &view, x, y), 0) << x << "," << y;
  EXPECT_EQ(NoteDrag::CreateNoteAt(song, nullptr, X(600), Y(72)), 0);
  view.sequence = nullptr;
  EXPECT_EQ(NoteDrag::CreateNoteAt(song, &view, X(600), Y(72)), 0);
  EXPECT_EQ(EventTicks(sequence), before);
  EXPECT_EQ(song.GetModified(), 0);
}

TEST_F(NoteGrid, NotesPastTheSongEndMoveItThere) {
  // The sequence spans 0–1920; the song ends at 1800.
  song.SetSongEnd(1800);
  EXPECT_EQ(NoteDrag::CreateNoteAt(song, &view, X(1200), Y(60)), 1);  // 1200–1320: inside
  EXPECT_EQ(song.GetSongEnd(), 1800);
  EXPECT_EQ(NoteDrag::CreateNoteAt(song, &view, X(1750), Y(62)), 1);  // 1680–1800: up to the end
  EXPECT_EQ(song.GetSongEnd(), 1800);
  auto* last = static_cast<CObjectEventNote*>(sequence->lastEvent);
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, X(1900), last), 1);
  EXPECT_EQ(last->endTick, 1920);
  EXPECT_EQ(song.GetSongEnd(), 1920);
  drag.SelectNoteAt(song, &view, X(1700), Y(62), SelectionMode::Replace, nullptr);
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, drag.anchorX + 10, Y(62), last), 1);
  EXPECT_EQ(last->endTick, 2040);
  EXPECT_EQ(song.GetSongEnd(), 2040);
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, drag.anchorX - 20, Y(62), last), 1);
  EXPECT_EQ(song.GetSongEnd(), 2040);  // moving back leaves the end
}

TEST_F(NoteGrid, CreateAtCoarseResolutionStaysAtThePointer) {
  // 10 ticks per quarter: a 1/64 grid would be shorter than a tick.
  song.params.ticksPerQuarter = 10;
  song.SetNoteGrid(6);
  view.pixelsPerQuarter = 10;  // one pixel per tick
  EXPECT_EQ(NoteDrag::CreateNoteAt(song, &view, 10 + 37, Y(60)), 1);
  EXPECT_EQ(sequence->lastEvent->tick, 37);
  song.SetNoteGrid(1);  // half notes: 20 ticks
  EXPECT_EQ(NoteDrag::CreateNoteAt(song, &view, 10 + 37, Y(60)), 1);
  EXPECT_EQ(sequence->lastEvent->tick, 20);
}

TEST_F(NoteGrid, ResizeStepsByTheGrid) {
  CObjectEventNote* dragged = Note(480, 960, 60, 1);
  CObjectEventNote* shortest = Note(0, 120, 62, 1);
  CObjectEventNote* other = Note(0, 480, 64);

  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, X(1008), dragged), 0);  // less than half a step past the end
  EXPECT_EQ(song.GetModified(), 0);
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, X(1020), dragged), 1);  // 1020 ≥ 960 + 60
  EXPECT_EQ(dragged->endTick, 1080);
  EXPECT_EQ(shortest->endTick, 240);
  EXPECT_EQ(other->endTick, 480);
  EXPECT_EQ(song.GetModified(), 1);

  // Far pointer moves still go one step per call.
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, X(0), dragged), 1);
  EXPECT_EQ(dragged->endTick, 960);
  EXPECT_EQ(shortest->endTick, 120);
  // A note of one grid step cannot be shortened; the others still can.
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, X(900), dragged), 1);
  EXPECT_EQ(dragged->endTick, 840);
  EXPECT_EQ(shortest->endTick, 120);
  for (int i = 0; i < 3; ++i) NoteDrag::ResizeSelectedNotes(song, &view, X(0), dragged);
  EXPECT_EQ(dragged->endTick, 600);
  song.SetModified(0);
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, X(0), dragged), 0);
  EXPECT_EQ(dragged->endTick, 600);
  EXPECT_EQ(song.GetModified(), 0);

  // A coarser grid steps further.
  song.SetNoteGrid(2);
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, X(840), dragged), 1);  // 840 ≥ 600 + 240
  EXPECT_EQ(dragged->endTick, 1080);

  CSequence* elsewhere = MakeSequence(song, 1, 0, 1920);
  CObjectEventNote* foreign = AddNoteAt(song, elsewhere, 0, 480);
  foreign->selected = 1;
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, 5, dragged), 0);  // left of tick 0
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, X(1900), nullptr), 0);
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, X(1900), foreign), 0);  // not in the edited sequence
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, nullptr, X(1900), dragged), 0);
  EXPECT_EQ(dragged->endTick, 1080);
  EXPECT_EQ(foreign->endTick, 480);
}

TEST_F(NoteGrid, MoveStepsByTheGridAndBySemitones) {
  CObjectEventNote* dragged = Note(480, 960, 60);
  CObjectEventNote* follower = Note(240, 480, 100);
  CObjectEventNote* top = Note(960, 1080, 127);
  CObjectEventNote* unselected = Note(0, 120, 60);
  drag.SelectNoteAt(song, &view, X(240), Y(100), SelectionMode::Replace, nullptr);
  top->selected = 1;  // above the highest row the grid shows
  drag.SelectNoteAt(song, &view, X(600), Y(60), SelectionMode::Add, nullptr);  // the drag starts here
  ASSERT_EQ(SelectedCount(), 3);
  const int start = drag.anchorX;

  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, start + 9, Y(60), dragged), 0);  // d = 108 < 120
  EXPECT_EQ(song.GetModified(), 0);
  EXPECT_EQ(drag.anchorX, start);

  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, start + 10, Y(60), dragged), 1);  // d = 120
  EXPECT_EQ(dragged->tick, 600);
  EXPECT_EQ(dragged->endTick, 1080);
  EXPECT_EQ(follower->tick, 360);
  EXPECT_EQ(follower->endTick, 600);
  EXPECT_EQ(unselected->tick, 0);
  EXPECT_EQ(drag.anchorX, start);  // the press stays the reference for the whole drag
  EXPECT_EQ(song.GetModified(), 1);

  // A fast drag follows the pointer in one move, from one step right of the press to three
  // left of it. The follower stops at tick 0, as a slow drag would stop it.
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, start - 30, Y(60), dragged), 1);  // d = −360
  EXPECT_EQ(dragged->tick, 120);
  EXPECT_EQ(follower->tick, 0);
  EXPECT_EQ(follower->endTick, 240);
  EXPECT_EQ(top->tick, 600);

  // One row up raises every selected note by a semitone; 127 stays 127.
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, start - 30, Y(61), dragged), 1);
  EXPECT_EQ(dragged->note, 61);
  EXPECT_EQ(follower->note, 101);
  EXPECT_EQ(top->note, 127);
  EXPECT_EQ(unselected->note, 60);
  EXPECT_EQ(dragged->tick, 120);

  // Time and pitch together: the note held at tick 0 keeps both its time and its pitch while
  // the others go on.
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, start - 40, Y(62), dragged), 1);
  EXPECT_EQ(dragged->tick, 0);
  EXPECT_EQ(dragged->note, 62);
  EXPECT_EQ(follower->tick, 0);
  EXPECT_EQ(follower->note, 101);
  EXPECT_EQ(top->tick, 480);

  // Nothing keeps notes inside the sequence's span: 21 steps right of the press.
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, start + 210, Y(62), dragged), 1);
  EXPECT_EQ(dragged->tick, 480 + 21 * 120);
  EXPECT_GT(dragged->tick, sequence->endTick);
}

TEST_F(NoteGrid, MoveRefusalsAndPitchEdges) {
  CObjectEventNote* dragged = Note(480, 960, 60);
  CObjectEventNote* top = Note(0, 120, 127, 1);
  drag.anchorX = X(600);
  song.SetModified(0);
  // The dragged note is not selected and the only selected one cannot rise: no change.
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, X(600), Y(70), dragged), 0);
  EXPECT_EQ(top->note, 127);
  EXPECT_EQ(song.GetModified(), 0);
  // Down to the lowest row, and the clamp at 0 for notes below the dragged one.
  dragged->selected = 1;
  top->note = 2;
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, X(600), Y(0), dragged), 1);
  EXPECT_EQ(dragged->note, 0);
  EXPECT_EQ(top->note, 0);

  CSequence* elsewhere = MakeSequence(song, 1, 0, 1920);
  CObjectEventNote* foreign = AddNoteAt(song, elsewhere, 0, 480);
  song.SetModified(0);
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, X(900), 1200, dragged), 0);  // below the grid
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, X(900), Y(70), nullptr), 0);
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, X(900), Y(70), foreign), 0);
  EXPECT_EQ(drag.MoveSelectedNotes(song, nullptr, X(900), Y(70), dragged), 0);
  EXPECT_EQ(dragged->tick, 480);
  EXPECT_EQ(dragged->note, 0);
  EXPECT_EQ(song.GetModified(), 0);

  // The Delete key during a drag destroys the dragged note: later pointer moves with
  // the remembered pointer are refused instead of reading freed memory.
  song.DeleteSelectedNotes(sequence);
  song.SetModified(0);
  EXPECT_EQ(drag.MoveSelectedNotes(song, &view, X(1200), Y(70), dragged), 0);
  EXPECT_EQ(NoteDrag::ResizeSelectedNotes(song, &view, X(1900), dragged), 0);
  EXPECT_EQ(song.GetModified(), 0);
}

TEST_F(NoteGrid, DeleteTakesKeyPressuresOfThePitchWithinTheNote) {
  Note(480, 960, 60, 1);
  Pressure(480, 60);  // at the start: deleted (it is also the note's follower in the list)
  Pressure(960, 60);  // at the end: deleted
  Pressure(600, 62);  // other pitch: kept
  Pressure(961, 60);  // after the end: kept
  Pressure(479, 60);  // before the start: kept
  CObjectEventNote* b = Note(0, 120, 62);
  CObjectEventControlChange* cc = song.AddControlChange(sequence);
  cc->tick = 700;
  song.IndexControllerEvent(cc, 0);
  Note(1200, 1440, 64, 1);  // selected, last in the list
  Pressure(1300, 64);
  const int entries = CountIndexEntries(song);

  EXPECT_EQ(song.DeleteSelectedNotes(sequence), 1);
  EXPECT_EQ(EventTicks(sequence), (std::vector<int>{600, 961, 479, 0, 700}));
  // The list is intact in both directions.
  std::vector<int> backwards;
  for (const CObjectEvent* e = sequence->lastEvent; e != nullptr; e = e->prev) backwards.push_back(e->tick);
  EXPECT_EQ(backwards, (std::vector<int>{700, 0, 479, 961, 600}));
  EXPECT_EQ(sequence->lastEvent, cc);
  EXPECT_EQ(CountIndexEntries(song), entries);
  EXPECT_EQ(song.GetModified(), 1);

  song.SetModified(0);
  EXPECT_EQ(song.DeleteSelectedNotes(sequence), 0);  // nothing selected
  EXPECT_EQ(song.DeleteSelectedNotes(nullptr), 0);
  EXPECT_EQ(song.GetModified(), 0);

  // A single note; a note of another sequence is refused and left alone.
  CSequence* elsewhere = MakeSequence(song, 1, 0, 1920);
  CObjectEventNote* foreign = AddNoteAt(song, elsewhere, 0, 480);
  EXPECT_EQ(song.DeleteNote(foreign, sequence), 0);
  EXPECT_EQ(song.DeleteNote(nullptr, sequence), 0);
  EXPECT_EQ(elsewhere->firstEvent, foreign);
  EXPECT_EQ(song.GetModified(), 0);
  EXPECT_EQ(song.DeleteNote(b, sequence), 1);
  EXPECT_EQ(EventTicks(sequence), (std::vector<int>{600, 961, 479, 700}));  // its pitch, but after its end
  EXPECT_EQ(song.GetModified(), 1);
}

}  // namespace

// One note or the whole selection takes a velocity, kept in 1–127; the value set becomes the
// velocity of the next note drawn.
TEST_F(NoteGrid, VelocitiesAndTheVelocityOfNewNotes) {
  CObjectEventNote* a = Note(0, 120, 60, 1);
  CObjectEventNote* b = Note(120, 240, 62, 1);
  CObjectEventNote* c = Note(240, 360, 64, 0);
  CSequence* other = MakeSequence(song, 1, 0, 1920);
  song.SetModified(0);

  EXPECT_EQ(song.SetVelocityOfSelected(sequence, 30), 1);
  EXPECT_EQ(a->velocity, 30);
  EXPECT_EQ(b->velocity, 30);
  EXPECT_EQ(c->velocity, 100);
  EXPECT_EQ(song.GetModified(), 1);
  EXPECT_EQ(song.SetVelocityOfSelected(sequence, 30), 0);  // nothing changes

  const std::pair<int, int> clamps[] = {{200, 127}, {0, 1}, {-5, 1}, {64, 64}};
  for (const auto& [asked, kept] : clamps) {
    song.SetNoteVelocity(c, asked, sequence);
    EXPECT_EQ(c->velocity, kept) << asked;
    EXPECT_EQ(song.newNoteVelocity, kept) << asked;
  }
  EXPECT_EQ(a->velocity, 30);  // one note only
  EXPECT_EQ(song.SetNoteVelocity(c, 10, other), 0);  // not a note of that sequence
  EXPECT_EQ(c->velocity, 64);

  ASSERT_EQ(NoteDrag::CreateNoteAt(song, &view, X(960), Y(70)), 1);
  const CObjectEventNote* drawn = static_cast<const CObjectEventNote*>(sequence->lastEvent);
  EXPECT_EQ(drawn->note, 70);
  EXPECT_EQ(drawn->velocity, 64);  // the last value set, not the one refused
}

// Arrow keys: the selection moves by grid steps and semitones, all or none at the edges.
TEST_F(NoteGrid, NudgeMovesTheSelectionAsOne) {
  CObjectEventNote* a = Note(120, 240, 60, 1);
  CObjectEventNote* b = Note(480, 600, 126, 1);
  CObjectEventNote* c = Note(0, 120, 10, 0);
  song.SetModified(0);
  struct Step {
    int gridSteps, semitones, moved, aTick, aPitch, bPitch;
  };
  const Step steps[] = {
      {1, 0, 1, 240, 60, 126},    // right by the 1/16 grid (120 ticks)
      {-1, 0, 1, 120, 60, 126},
      {-1, 0, 1, 0, 60, 126},
      {-1, 0, 0, 0, 60, 126},     // a would start before tick 0: neither moves
      {0, 1, 1, 0, 61, 127},
      {0, 1, 0, 0, 61, 127},      // b is at the top
      {0, -12, 1, 0, 49, 115},    // an octave
      {0, 0, 0, 0, 49, 115},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(song.NudgeSelected(view.sequence, s.gridSteps, s.semitones), s.moved) << s.gridSteps << " " << s.semitones;
    EXPECT_EQ(a->tick, s.aTick);
    EXPECT_EQ(a->endTick - a->tick, 120);
    EXPECT_EQ(a->note, s.aPitch);
    EXPECT_EQ(b->note, s.bPitch);
  }
  EXPECT_EQ(b->tick, 360);  // moved with a, two steps left and one right
  EXPECT_EQ(c->tick, 0);  // not selected
  EXPECT_EQ(c->note, 10);
  EXPECT_EQ(song.GetModified(), 1);
  song.SetNoteGrid(2);  // quarter grid
  EXPECT_EQ(song.NudgeSelected(view.sequence, 1, 0), 1);
  EXPECT_EQ(a->tick, 480);
  song.DeselectNotes(view.sequence);
  EXPECT_EQ(song.NudgeSelected(view.sequence, 1, 0), 0);  // nothing selected
}
