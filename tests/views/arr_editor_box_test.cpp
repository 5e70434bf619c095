// The arrangement's editor box: what the tools do to the song at the box's own pixel
// coordinates, what is painted where, and how the 30 ms timer moves the cursor.
// Geometry with the song's defaults: tick 0 at x 10, a quarter note 10 pixels, lanes 25 high.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QtTest>
#include <cstring>
#include <vector>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "ui/shell_handles.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/track_column.h"
#include "views/editors/value_tip.h"

namespace {

// The pixel tests compare these colours exactly, without tolerance, so a changed shade in the
// box's painting must be changed here too. Only the smoothed text of a name is judged by lightness
// instead.
const QColor kCream(243, 240, 203);
const QColor kDottedGray(64, 64, 64);
const QColor kSequenceGray(128, 128, 128);
const QColor kCursorColour(127, 127, 0);
const QColor kTakeGray(192, 192, 192);

// 400 quarters of 480 ticks lie at x 10 + 4000 = 4010, while the box is 702 pixels wide, so the
// cursor stays out of the pictures. The same value tells the pointer tests that a press left the
// position alone.
constexpr int kFarTick = 480 * 400;  // a play position far right of the box

// The copy stops one byte short of the name field, so a long name cannot overwrite the field's
// last byte. The returned sequence belongs to the song; tests keep the pointer to watch a drag
// change it in place.
CSequence* AddSequence(int track, int start, int end, const char* name, int selected = 0) {
  SequenceHeader header;
  header.track = track;
  header.startTick = start;
  header.endTick = end;
  header.selected = selected;
  std::strncpy(header.name, name, sizeof header.name - 1);
  return TheSong().AddSequence(header);
}

// Walks the song's linked list from its head, so the indexes used by the tests are list order, not
// time order: after A and B, the right part of a split A is at index 2. It is gathered afresh at
// each call because the tools add and delete sequences.
std::vector<const CSequence*> Sequences() {
  std::vector<const CSequence*> all;
  for (const CSequence* s = TheSong().GetLists()->sequenceHead; s; s = s->next) all.push_back(s);
  return all;
}

// Names come in list order, whatever the order of the clicks: with B selected first and A added by
// Shift, the result is still A, B.
QStringList SelectedNames() {
  QStringList names;
  for (const CSequence* s : Sequences()) {
    if (s->selected) names << QString::fromLatin1(s->name);
  }
  return names;
}

// Returns the first match in list order, or null. The two parts of a split share their name, so
// the scissors tests reach the right part by index instead.
const CSequence* Named(const char* name) {
  for (const CSequence* s : Sequences()) {
    if (std::strcmp(s->name, name) == 0) return s;
  }
  return nullptr;
}

// The event is delivered synchronously: when this returns, the box has handled it and the song can
// be checked on the next line. `button` is the one that changed and `held` the buttons down after
// the change, so a press carries the button in both, a release only in the first and a move only
// in the second.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, modifiers);
  QApplication::sendEvent(target, &event);
}
void Press(QWidget* box, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(box, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}
void DragTo(QWidget* box, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(box, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
}
// Carries no modifiers. A test that needs Shift at the moment of release calls SendMouse itself,
// since the scissors read the modifiers of the release and not those of the press.
void Release(QWidget* box, QPoint at) {
  SendMouse(box, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
void RightClick(QWidget* box, QPoint at) {
  SendMouse(box, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  SendMouse(box, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
}

// Picture cursors all have the shape Qt::BitmapCursor, so the shape alone would take the scissors
// for the glue. For those the picture and the hot spot are compared as well; for standard shapes
// the shape is enough.
bool SameCursor(const QCursor& a, const QCursor& b) {
  if (a.shape() != b.shape()) return false;
  if (a.shape() != Qt::BitmapCursor) return true;
  return a.pixmap().toImage() == b.pixmap().toImage() && a.hotSpot() == b.hotSpot();
}

// Collects the regions the box is asked to paint.
class PaintRecorder : public QObject {
public:
  // The regions of successive paints are united here, so a test must empty both fields before the
  // step it measures, or earlier paints are counted with it.
  QRegion painted;
  int count = 0;
  // Returning false passes the event on, so the box still paints itself while it is being watched.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(event)->region();
      ++count;
    }
    return false;
  }
};

}  // namespace

// Each test sends events to a real box in a shown window, then reads the result from the song, the
// drag state or a picture of the box. The song, the engine and the drag state are shared by the
// whole program, so init and cleanup bring them back to known values around each test and each
// data row. The engine is not run: tests store its position, its playing and recording flags and
// its record spans directly.
class ArrEditorBoxTest : public QObject {
  Q_OBJECT

private slots:
  // Done once before any window exists, because the tools take their cursors from the shell
  // handles and the tests compare the box's cursor with those same handles.
  void initTestCase() { LoadShellResources(TheShellHandles()); }

  // The song and engine are set before the window is built, so the box starts with the default
  // zoom and scroll and a cursor out of sight. The drag state is cleared too, since a test that
  // failed between press and release would leave its drag running.
  void init() {
    CSong& song = TheSong();
    song.Reset();
    CMidiEngine& engine = TheEngine();
    engine.playing.store(0);
    engine.recording.store(0);
    engine.positionTick.store(kFarTick);
    TheArrangementDragState() = ArrangementDragState{};
    // The view needs its track column before it is moved into the window; after the move this
    // pointer is empty.
    auto record = std::make_unique<ArrangementView>();
    record->column = std::make_unique<TrackColumn>(AppWindowContext());
    window = new ArrangementWindow(std::move(record), nullptr, AppWindowContext());
    window->resize(1000, 514);  // the editor box 702 x 457 below the marker line
    TheShellHandles().arrangementWindow = window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    box = window->EditorBox();
    // The coordinates in the tests rest on this size: row 456 is the last one, column 701 the
    // right edge, and one page of scrolling is 702 pixels. If the layout changes, the check fails
    // here, before the test body runs.
    QCOMPARE(box->size(), QSize(702, 457));
  }

  // The window goes first, so no box is left to follow the engine and the song while they are
  // emptied.
  void cleanup() {
    delete window;
    window = nullptr;
    TheEngine().playing.store(0);
    TheEngine().recording.store(0);
    // init does not touch the spans, so they must be emptied here: a leftover span would be drawn
    // as a take in the next test that switches recording on.
    for (RecordSpan& span : TheEngine().recordSpan) {
      span.startTick.store(0);
      span.lastTick.store(0);
    }
    // These are the ticks the box's timer has already seen. They go back to zero with the spans,
    // so that a take in the next test counts as new.
    TheLastRecordedTicks().fill(0);
    TheSong().Clear();
  }

  // ---- pointer tool ---------------------------------------------------------------------

  void pointerPressSelectsAndStartsTheRightDrag_data() {
    // Only searched for the letters A, B and C, so the names must stay single letters that do not
    // occur in one another.
    QTest::addColumn<QString>("preselected");  // names, comma separated
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("moving");
    QTest::addColumn<int>("resizing");
    QTest::addColumn<int>("position");  // -1: unchanged
    // A: track 0, 0-1920 (x 10-50); B: track 1, 0-1920; C: track 0, 3840-5760 (x 90-130).
    QTest::newRow("body") << "" << QPoint(46, 12) << false << QStringList{"A"} << 1 << 0 << -1;
    // A pixel is 48 ticks here. x 47 is tick 1776 and takes the right end, while x 46, tick 1728,
    // still takes the body: these two rows fix where the zone begins.
    QTest::newRow("right end zone") << "" << QPoint(47, 12) << false << QStringList{"A"} << 0 << 1 << -1;
    // x 50 is (50 - 10) x 48 = 1920, exactly A's end, and still hits it; x 51, tick 1968, is empty
    // ground in a row below.
    QTest::newRow("end tick is the right end") << "" << QPoint(50, 12) << false << QStringList{"A"} << 0 << 1 << -1;
    QTest::newRow("shift adds") << "B" << QPoint(30, 12) << true << QStringList{"A", "B"} << 1 << 0 << -1;
    QTest::newRow("plain click leaves only it") << "B,C" << QPoint(30, 12) << false << QStringList{"A"} << 1 << 0 << -1;
    // Pressing a sequence that is already selected must not drop the others, or a group could not
    // be dragged.
    QTest::newRow("selected keeps the group") << "A,B" << QPoint(30, 12) << false << QStringList{"A", "B"} << 1 << 0 << -1;
    // (300 - 10) x 48 = 13920: the position goes to the pointer's own tick, not to a beat or a
    // bar.
    QTest::newRow("empty deselects, moves position") << "A" << QPoint(300, 12) << false << QStringList{} << 0 << 0 << 13920;
    QTest::newRow("shift on empty keeps") << "A" << QPoint(300, 12) << true << QStringList{"A"} << 0 << 0 << 13920;
    QTest::newRow("past the end is empty") << "" << QPoint(51, 12) << false << QStringList{} << 0 << 0 << 1968;
    // x 5 would be tick -240; the position stops at 0.
    QTest::newRow("margin left of tick 0 is the start") << "" << QPoint(5, 12) << false << QStringList{} << 0 << 0 << 0;
    // The 16 lanes end at y 400. Below them a press hits no sequence but still moves the position,
    // here to (30 - 10) x 48 = 960.
    QTest::newRow("below the lanes") << "" << QPoint(30, 420) << false << QStringList{} << 0 << 0 << 960;
  }
  void pointerPressSelectsAndStartsTheRightDrag() {
    QFETCH(QString, preselected);
    QFETCH(QPoint, at);
    QFETCH(bool, shift);
    QFETCH(QStringList, selected);
    QFETCH(int, moving);
    QFETCH(int, resizing);
    QFETCH(int, position);
    AddSequence(0, 0, 1920, "A", preselected.contains('A'));
    AddSequence(1, 0, 1920, "B", preselected.contains('B'));
    // C shares A's track, so a press on that lane has to choose by tick as well as by lane.
    AddSequence(0, 3840, 5760, "C", preselected.contains('C'));
    Press(box, at, shift ? Qt::ShiftModifier : Qt::NoModifier);
    // Everything up to the release is checked with the button still down: selection, drag kind,
    // position and cursor are all settled by the press.
    QCOMPARE(SelectedNames(), selected);
    QCOMPARE(TheArrangementDragState().moving, moving);
    QCOMPARE(TheArrangementDragState().resizing, resizing);
    QCOMPARE(static_cast<int>(TheEngine().positionTick.load()), position < 0 ? kFarTick : position);
    QVERIFY(box->hasFocus());
    // The cursor follows the drag that began: open hand for a move, pointing hand for a resize,
    // arrow when nothing was hit.
    const QCursor expected = moving ? TheShellHandles().cursors[kCursorOpenHand]
                             : resizing ? QCursor(Qt::PointingHandCursor) : QCursor(Qt::ArrowCursor);
    QVERIFY(SameCursor(box->cursor(), expected));
    Release(box, at);
    QCOMPARE(TheArrangementDragState().moving, 0);
    QCOMPARE(TheArrangementDragState().resizing, 0);
    QCOMPARE(box->cursor().shape(), Qt::ArrowCursor);
  }

  // A double-click on a sequence with the pointer makes it the selection and asks the frame
  // for the matrix editor, as the menu would; elsewhere or with another tool it asks nothing.
  void doubleClickOnASequenceOpensItsMatrixEditor_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("opens");
    // y 30 is in lane 1, which runs from 25 to 49. A and B both start selected and a plain press
    // keeps such a group, so it is the double-click that must narrow the selection to B.
    QTest::newRow("on B of A and B") << int(kToolPointer) << QPoint(30, 30) << QStringList{"B"} << true;
    QTest::newRow("on empty ground") << int(kToolPointer) << QPoint(300, 12) << QStringList{} << false;
    // The selection column is not compared for this row, only the absence of a command.
    QTest::newRow("with the eraser") << int(kToolEraser) << QPoint(30, 30) << QStringList{} << false;
  }
  void doubleClickOnASequenceOpensItsMatrixEditor() {
    QFETCH(int, tool);
    QFETCH(QPoint, at);
    QFETCH(QStringList, selected);
    QFETCH(bool, opens);
    AddSequence(0, 0, 1920, "A", true);
    AddSequence(1, 0, 1920, "B", true);
    std::vector<int> commands;
    // The handler holds a reference to the local vector, so it is taken out again below before the
    // checks, any of which may leave the function.
    SetFrameCommandHandler([&commands](int id) { commands.push_back(id); });
    window->SelectTool(tool);
    // Qt delivers a double-click as press, release, double-click, release. All four are sent, so
    // the test also shows that the single click before it asks for nothing and that no move is
    // left running.
    Press(box, at);
    Release(box, at);
    SendMouse(box, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Release(box, at);
    SetFrameCommandHandler({});
    QCOMPARE(commands, opens ? std::vector<int>{kCommandOpenMatrix} : std::vector<int>{});
    if (tool == kToolPointer) QCOMPARE(SelectedNames(), selected);
    QCOMPARE(TheArrangementDragState().moving, 0);
  }

  void dragMovesTheSelectionByQuartersAndLanes() {
    CSequence* a = AddSequence(0, 0, 1920, "A");
    CSequence* c = AddSequence(0, 3840, 5760, "C", 1);
    // Shift keeps C selected, so the drag that starts on A carries both.
    Press(box, QPoint(30, 12), Qt::ShiftModifier);  // A joins C
    // 9 pixels x 48 = 432 ticks, short of the 480 of a quarter; the tenth pixel completes the
    // step.
    DragTo(box, QPoint(39, 12));  // 432 ticks: not yet a quarter
    QCOMPARE(a->startTick, 0);
    DragTo(box, QPoint(40, 12));
    QCOMPARE(a->startTick, 480);
    QCOMPARE(a->endTick, 2400);
    QCOMPARE(c->startTick, 4320);
    // y 12 to 37 is 25 pixels, the height of one lane. The start ticks need not change for the
    // track to follow.
    DragTo(box, QPoint(40, 37));  // one lane down
    QCOMPARE(a->track, 1);
    QCOMPARE(c->track, 1);
    // Back left past tick 0: A stops at 0, C goes on.
    DragTo(box, QPoint(30, 37));
    QCOMPARE(a->startTick, 0);
    QCOMPARE(c->startTick, 3840);
    DragTo(box, QPoint(20, 37));
    // A is held at 0 with its length intact, while C goes on from 3840 to 3360. The distance
    // between them is therefore not kept once one of them reaches the start.
    QCOMPARE(a->startTick, 0);
    QCOMPARE(a->endTick, 1920);
    QCOMPARE(c->startTick, 3360);
    Release(box, QPoint(20, 37));
    // A move after the release changes nothing.
    SendMouse(box, QEvent::MouseMove, QPoint(60, 37), Qt::NoButton, Qt::NoButton);
    QCOMPARE(c->startTick, 3360);
  }

  void dragOfTheRightEndResizesTheSelection() {
    CSequence* a = AddSequence(0, 0, 1920, "A");
    // x 47 is in A's right end zone, so this press begins a resize and not a move.
    Press(box, QPoint(47, 12));
    // One move event gives one step of a quarter, however far the pointer went: tick 3072 is
    // beyond 1920 + 240, so the end goes to 2400 and not on to 2880.
    DragTo(box, QPoint(74, 12));  // tick 3072 is past end + half a quarter
    QCOMPARE(a->endTick, 2400);
    // The same going back: 1440 is below 2400 - 240 = 2160, so the end drops by one quarter to
    // 1920 although the pointer is further left.
    DragTo(box, QPoint(40, 12));  // tick 1440 is before end - half a quarter
    QCOMPARE(a->endTick, 1920);
    QVERIFY(SameCursor(box->cursor(), QCursor(Qt::PointingHandCursor)));
    Release(box, QPoint(40, 12));
    QCOMPARE(a->startTick, 0);
  }

  void ctrlDragDuplicatesAndDragsTheCopies() {
    CSequence* a = AddSequence(0, 0, 1920, "A");
    Press(box, QPoint(30, 12));
    // The press had no Ctrl; the first move with it makes the copy. One pixel, 48 ticks, is enough
    // for that although it is too little to move anything yet.
    DragTo(box, QPoint(31, 12), Qt::ControlModifier);
    QCOMPARE(Sequences().size(), size_t(2));
    QCOMPARE(SelectedNames(), QStringList{"Copie A"});
    // This flag marks the copy as made, so the later moves with Ctrl drag it instead of copying
    // again.
    QCOMPARE(TheArrangementDragState().duplicated, 1);
    DragTo(box, QPoint(40, 12), Qt::ControlModifier);
    // 20 pixels from the press at x 30 make 960 ticks, so the copy ends at 960-2880 while A stays
    // at 0 and is no longer selected.
    DragTo(box, QPoint(50, 12), Qt::ControlModifier);
    Release(box, QPoint(50, 12));
    const CSequence* copy = Named("Copie A");
    QVERIFY(copy != nullptr);
    QCOMPARE(copy->startTick, 960);
    QCOMPARE(copy->endTick, 2880);
    QCOMPARE(a->startTick, 0);
    QCOMPARE(a->selected, 0);
    QCOMPARE(Sequences().size(), size_t(2));  // only one copy for the whole drag
    // Cleared by the release, so the next drag with Ctrl can copy again.
    QCOMPARE(TheArrangementDragState().duplicated, 0);
  }

  void rightClickCreatesAWholeNoteSequence_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("start");
    // x 40 is tick 1440, inside the first bar of 1920 ticks, so the new sequence starts at 0: the
    // start goes back to the bar line.
    QTest::newRow("start of track 1") << int(kToolPointer) << QPoint(40, 30) << 1 << 0;
    // x 110 is tick 4800, two and a half bars in, so the start is 2 x 1920 = 3840. y 62 is in lane
    // 62 / 25 = 2.
    QTest::newRow("middle of the third bar") << int(kToolPointer) << QPoint(110, 62) << 2 << 3840;
    QTest::newRow("on a sequence") << int(kToolPointer) << QPoint(30, 12) << 0 << 0;
    // Track -1 stands for no sequence expected.
    QTest::newRow("not with the scissors") << int(kToolScissors) << QPoint(40, 30) << -1 << 0;
    QTest::newRow("not with the eraser") << int(kToolEraser) << QPoint(40, 30) << -1 << 0;
  }
  void rightClickCreatesAWholeNoteSequence() {
    QFETCH(int, tool);
    QFETCH(QPoint, at);
    QFETCH(int, track);
    QFETCH(int, start);
    // A starts selected so that both outcomes show: a new sequence takes the selection over, a
    // refused click leaves it with A.
    AddSequence(0, 0, 1920, "A", 1);
    window->SelectTool(tool);
    RightClick(box, at);
    const CSequence* created = Named("Nouveau");
    if (track < 0) {
      QCOMPARE(created, nullptr);
      QCOMPARE(SelectedNames(), QStringList{"A"});
      return;
    }
    QVERIFY(created != nullptr);
    QCOMPARE(created->track, track);
    QCOMPARE(created->startTick, start);
    QCOMPARE(created->endTick, start + 1920);
    QCOMPARE(SelectedNames(), QStringList{"Nouveau"});
    QVERIFY(box->hasFocus());
  }

  void deleteKeyDeletesTheSelectionWithEveryTool() {
    for (int tool = 0; tool < kArrangementToolCount; ++tool) {
      AddSequence(0, 0, 1920, "A", 1);
      AddSequence(1, 0, 1920, "B", 0);
      window->SelectTool(tool);
      QTest::keyClick(box, Qt::Key_Delete);
      QVERIFY2(Named("A") == nullptr, qPrintable(QString::number(tool)));
      QVERIFY(Named("B") != nullptr);
      QTest::keyClick(box, Qt::Key_Backspace);  // other keys do nothing
      QVERIFY(Named("B") != nullptr);
      // The rounds share one song; without this the B of an earlier tool would satisfy the check
      // for the next.
      TheSong().Clear();
    }
  }

  // ---- the other tools --------------------------------------------------------------------

  void scissorsShowThePositionAndSplitAtTheRelease() {
    AddSequence(0, 0, 1920, "A");
    AddSequence(1, 0, 1920, "B");
    window->SelectTool(kToolScissors);
    // x 20 is tick 480, the second beat of the first bar. The press also selects A, which is what
    // the release will split.
    Press(box, QPoint(20, 12));
    ValueTip& tip = TheValueTip();
    QVERIFY(tip.Window() != nullptr);
    QCOMPARE(tip.Text(), QStringLiteral("0001.02.000"));
    // The tip stands 20 pixels right of and 20 above the press: (20, 12) becomes (40, -8), above
    // the box's own top edge.
    QCOMPARE(tip.Window()->geometry().topLeft(), box->mapToGlobal(QPoint(40, -8)));
    DragTo(box, QPoint(30, 12));
    QCOMPARE(tip.Text(), QStringLiteral("0001.03.000"));
    DragTo(box, QPoint(4, 12));  // left of tick 0: the start, not a negative position
    QCOMPARE(tip.Text(), QStringLiteral("0001.01.000"));
    // The cut is where the button comes up: tick 960, not the 480 of the press. A keeps 0-960 and
    // the new part is added at the end of the list, behind B.
    Release(box, QPoint(30, 12));
    QVERIFY(tip.Window() != nullptr);  // left to expire by itself
    const CSequence* left = Sequences()[0];
    QCOMPARE(left->endTick, 960);
    QCOMPARE(Sequences().size(), size_t(3));
    QCOMPARE(Sequences()[2]->startTick, 960);
    QCOMPARE(Sequences()[2]->endTick, 1920);
    QCOMPARE(Sequences()[2]->track, 0);
    QCOMPARE(Named("B")->endTick, 1920);  // not selected: not split

    // A release on a sequence's own start or end splits nothing.
    Press(box, QPoint(40, 12));  // selects the right part, 960-1920
    // The right part is also called A, so the name does not tell which part was selected; the next
    // check does.
    QCOMPARE(SelectedNames(), QStringList{"A"});
    QVERIFY(Sequences()[2]->selected);
    // x 30 is tick 960, where the selected part starts, and x 50 below is its end, 1920. A cut at
    // either would leave a part of no length.
    Release(box, QPoint(30, 12));
    Press(box, QPoint(40, 12));
    Release(box, QPoint(50, 12));
    QCOMPARE(Sequences().size(), size_t(3));
    QCOMPARE(Sequences()[2]->startTick, 960);
    QCOMPARE(Sequences()[2]->endTick, 1920);
  }

  // The scissors cut at the nearest point of the note grid (1/16: 120 ticks, 48 ticks a pixel
  // here) and their tip says where; Shift or the grid switched off frees them.
  void scissorsSnapToTheNoteGrid() {
    CSong& song = TheSong();
    song.SetNoteGrid(4);
    AddSequence(0, 0, 1920, "A");
    window->SelectTool(kToolScissors);
    // 528 lies between the grid points 480 and 600 and is nearer to 480, so the tip reads beat 2
    // exactly. With Shift at the same pixel it shows the 48 ticks left over.
    Press(box, QPoint(21, 12));  // tick 528
    QCOMPARE(TheValueTip().Text(), QStringLiteral("0001.02.000"));
    DragTo(box, QPoint(21, 12), Qt::ShiftModifier);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("0001.02.048"));
    // Released without Shift, so the cut is at 480 even though the move just before it was free:
    // snapping is decided by each event's own modifiers.
    Release(box, QPoint(21, 12));
    QCOMPARE(Sequences()[0]->endTick, 480);
    QCOMPARE(Sequences()[1]->startTick, 480);

    Press(box, QPoint(32, 12));  // tick 1056, in the right part
    // With the grid the cut would go to 1080; Shift on the release keeps it at 1056.
    SendMouse(box, QEvent::MouseButtonRelease, QPoint(32, 12), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    QCOMPARE(Sequences().size(), size_t(3));
    QCOMPARE(Sequences()[2]->startTick, 1056);

    song.noteGridSnap = 0;
    Press(box, QPoint(35, 12));  // tick 1200 in 1056-1920: on the grid anyway
    // The grid would bring 1248 back to 1200, so only a free cut gives the start checked below.
    Release(box, QPoint(36, 12));  // tick 1248
    // Switched on again before the checks, since a QCOMPARE that fails leaves the test at once.
    song.noteGridSnap = 1;
    QCOMPARE(Sequences().size(), size_t(4));
    QCOMPARE(Sequences()[3]->startTick, 1248);
    // One step each.
    QCOMPARE(song.history.StepCount(), size_t(3));
  }

  void glueMergesWithTheRightNeighbour() {
    CSequence* a = AddSequence(0, 0, 1920, "A");
    // C does not touch A. Gluing also covers the gap, so A runs from 0 to C's end at 5760; A's
    // object is the one that stays, which is why the pointer can still be read afterwards.
    AddSequence(0, 3840, 5760, "C");
    window->SelectTool(kToolGlue);
    Press(box, QPoint(30, 12));
    QCOMPARE(SelectedNames(), QStringList{"A"});
    Release(box, QPoint(30, 12));
    QCOMPARE(Sequences().size(), size_t(1));
    QCOMPARE(a->endTick, 5760);
    QCOMPARE(a->selected, 0);
  }

  void eraserDeletesTheSelectionOnRelease() {
    AddSequence(0, 0, 1920, "A");
    AddSequence(1, 0, 1920, "B");
    AddSequence(2, 0, 1920, "D");
    window->SelectTool(kToolEraser);
    Press(box, QPoint(30, 12));
    QCOMPARE(Sequences().size(), size_t(3));  // nothing goes before the release
    Release(box, QPoint(30, 12));
    Press(box, QPoint(30, 37));
    // Two presses without a release between them gather B and D, and the single release then
    // deletes both.
    Press(box, QPoint(30, 62), Qt::ShiftModifier);
    Release(box, QPoint(30, 62));
    QVERIFY(Sequences().empty());
  }

  void renameSelectsOneAndIgnoresShift() {
    AddSequence(0, 0, 1920, "A");
    AddSequence(1, 0, 1920, "B", 1);
    window->SelectTool(kToolRename);
    // B is selected beforehand. With the pointer, Shift would leave A and B selected; here only A
    // may remain.
    Press(box, QPoint(30, 12), Qt::ShiftModifier);
    Release(box, QPoint(30, 12));
    QCOMPARE(SelectedNames(), QStringList{"A"});
    QCOMPARE(Sequences().size(), size_t(2));
  }

  void eachToolShowsItsCursor() {
    const ShellHandles& handles = TheShellHandles();
    // Indexed by tool number, so the order must be that of the tools: pointer, scissors, glue,
    // eraser, rename.
    const QCursor expected[kArrangementToolCount] = {
        QCursor(Qt::ArrowCursor), handles.cursors[kCursorScissors], handles.cursors[kCursorGlue],
        handles.cursors[kCursorEraser], QCursor(Qt::IBeamCursor)};
    for (int tool = 0; tool < kArrangementToolCount; ++tool) {
      window->SelectTool(tool);
      QVERIFY2(SameCursor(box->cursor(), expected[tool]), qPrintable(QString::number(tool)));
    }
    // The three tool cursors are the program's own pictures, not the arrow.
    for (int tool = 1; tool <= 3; ++tool) QCOMPARE(expected[tool].shape(), Qt::BitmapCursor);
  }

  // ---- painting ---------------------------------------------------------------------------

  void gridLinesFollowZoomAndSignature_data() {
    // The zoom is the width of a quarter in pixels. `bars` lists the x of solid lines, `beats`
    // those of dotted lines, and `nothing` places where a line would show a wrong step.
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("power");
    QTest::addColumn<QList<int>>("bars");
    QTest::addColumn<QList<int>>("beats");
    QTest::addColumn<QList<int>>("nothing");
    QTest::newRow("4/4 zoom 10") << 10 << 4 << 2 << QList<int>{10, 50, 90, 130} << QList<int>{20, 30, 40, 60}
                                 << QList<int>{15, 25, 45};
    QTest::newRow("4/4 zoom 9") << 9 << 4 << 2 << QList<int>{10, 46, 82} << QList<int>{19, 28, 37}
                                << QList<int>{14, 23};
    // At zoom 8 a bar is 32 pixels wide, which gives 10, 42 and 74, and the beat lines are gone.
    QTest::newRow("4/4 zoom 8: no beats") << 8 << 4 << 2 << QList<int>{10, 42, 74} << QList<int>{}
                                          << QList<int>{18, 26, 34};
    QTest::newRow("4/4 zoom 2: every bar") << 2 << 4 << 2 << QList<int>{10, 18, 26} << QList<int>{}
                                           << QList<int>{12, 14};
    // A bar is only 4 pixels wide, so the lines come every 16 x 4 = 64 pixels.
    QTest::newRow("4/4 zoom 1: every 16th bar") << 1 << 4 << 2 << QList<int>{10, 74, 138} << QList<int>{}
                                                << QList<int>{14, 18, 70, 78};
    QTest::newRow("3/4 zoom 10") << 10 << 3 << 2 << QList<int>{10, 40, 70, 100} << QList<int>{20, 30, 50}
                                 << QList<int>{35, 45};
    // The beat is an eighth, 5 pixels, and the bar 6 x 5 = 30. These beats are drawn although they
    // are closer together than the 8 pixels hidden at zoom 8.
    QTest::newRow("6/8 zoom 10") << 10 << 6 << 3 << QList<int>{10, 40, 70} << QList<int>{15, 20, 25, 30, 35, 45}
                                 << QList<int>{12, 17, 52};
  }
  void gridLinesFollowZoomAndSignature() {
    QFETCH(int, zoom);
    QFETCH(int, numerator);
    QFETCH(int, power);
    QFETCH(QList<int>, bars);
    QFETCH(QList<int>, beats);
    QFETCH(QList<int>, nothing);
    CSong& song = TheSong();
    // ChangeZoom takes a difference, not a zoom, hence the subtraction.
    song.ChangeZoom(zoom - song.GetZoom());
    // The second byte is the denominator as a power of two: 2 for quarters, 3 for eighths.
    const uint8_t signature[4] = {static_cast<uint8_t>(numerator), static_cast<uint8_t>(power), 24, 8};
    QCOMPARE(song.SetTimeSignature(0, signature), 1);
    const QImage image = box->grab().toImage();
    for (int x : bars) {
      // Two neighbouring rows, 12 and 13, tell a solid line from a dotted one; row 456 shows that
      // it goes on below the lanes to the bottom of the box.
      for (int y : {1, 12, 13, 456}) QVERIFY2(image.pixelColor(x, y) == Qt::black, qPrintable(QString("bar x %1 y %2").arg(x).arg(y)));
    }
    for (int x : beats) {
      // The dots fall on even rows, with the background on the odd ones. The blank places are
      // therefore tested on row 12, where a dot would be seen.
      QVERIFY2(image.pixelColor(x, 12) == kDottedGray, qPrintable(QString("beat x %1").arg(x)));
      QVERIFY2(image.pixelColor(x, 13) == kCream, qPrintable(QString("beat gap x %1").arg(x)));
    }
    for (int x : nothing) QVERIFY2(image.pixelColor(x, 12) == kCream, qPrintable(QString("x %1").arg(x)));
  }

  void backgroundLanesAndGridSwitch() {
    CSong& song = TheSong();
    QImage image = box->grab().toImage();
    // 17 lines enclose the 16 lanes, at y 0 to 400. x 5 is left of tick 0, clear of the bar and
    // beat lines.
    for (int i = 0; i <= 16; ++i) QCOMPARE(image.pixelColor(5, 25 * i), QColor(Qt::black));
    QCOMPARE(image.pixelColor(5, 12), kCream);
    QCOMPARE(image.pixelColor(5, 420), kCream);  // below the last lane line

    // These calls toggle, so they rely on the defaults set by init, and the same pair below brings
    // the grid back for the scrolled picture.
    song.ToggleWhiteBackground();
    song.ToggleGridVisible();
    image = box->grab().toImage();
    QCOMPARE(image.pixelColor(5, 12), QColor(Qt::white));
    QCOMPARE(image.pixelColor(50, 12), QColor(Qt::white));  // no bar line
    QCOMPARE(image.pixelColor(5, 25), QColor(Qt::white));   // no lane line
    song.ToggleWhiteBackground();
    song.ToggleGridVisible();

    // Scrolled: the walk still starts at tick 0, so lines stay on the bars.
    song.SetScrollX(-25);
    song.SetScrollY(-10);
    image = box->grab().toImage();
    QCOMPARE(image.pixelColor(25, 12), QColor(Qt::black));  // bar 2 at 50 - 25
    QCOMPARE(image.pixelColor(7, 15), QColor(Qt::black));   // lane line 25 - 10
    QCOMPARE(image.pixelColor(5, 12), kDottedGray);         // beat 30 - 25
    QCOMPARE(image.pixelColor(7, 12), kCream);
  }

  void sequencesAreDrawnOnTheirLanesWithTheirNames() {
    // The empty names keep text out of the pixels tested on the first two bars.
    AddSequence(0, 0, 1920, "", 1);                     // x 10..49, y 3..24
    AddSequence(2, 1920, 3840, "");                       // x 50..89, y 53..74
    AddSequence(4, 0, 960, "Une séquence au nom très long", 0);  // x 10..29, y 103..124
    const QImage image = box->grab().toImage();
    QCOMPARE(image.pixelColor(30, 10), QColor(Qt::black));
    QCOMPARE(image.pixelColor(10, 24), QColor(Qt::black));
    QCOMPARE(image.pixelColor(30, 3), QColor(Qt::white));   // top edge
    // The end tick 1920 is x 50, but the bar stops a pixel before it, so a sequence starting there
    // does not overlap it.
    QCOMPARE(image.pixelColor(49, 10), QColor(Qt::white));  // right edge at x = end - 1
    QCOMPARE(image.pixelColor(35, 2), kCream);
    QCOMPARE(image.pixelColor(70, 60), kSequenceGray);
    QCOMPARE(image.pixelColor(89, 60), QColor(Qt::white));
    // x 90 is skipped because a bar line of the grid stands there.
    QCOMPARE(image.pixelColor(91, 60), kCream);
    // The name is written in white (smoothed) inside the bar and cut at its end: right of the
    // bar the lane shows only the background and the grid.
    int lightInside = 0;
    // The range leaves out the white top and right edges, so the light pixels counted can only
    // come from the name; the bar's own gray has a lightness of 128.
    for (int x = 11; x < 29; ++x) {
      for (int y = 105; y < 124; ++y) {
        if (image.pixelColor(x, y).lightness() > 200) ++lightInside;
      }
    }
    QVERIFY(lightInside > 5);
    for (int x = 31; x < 120; ++x) {
      for (int y = 104; y < 124; ++y) {
        const QColor pixel = image.pixelColor(x, y);
        // Beat dots and bar lines may appear here, but a pixel of white or of smoothed text would
        // mean the name ran past its bar.
        QVERIFY2(pixel == kCream || pixel == kDottedGray || pixel == Qt::black,
                 qPrintable(QString("%1,%2").arg(x).arg(y)));
      }
    }
  }

  // Ticks read from a file can be far beyond what zoom x tick holds in 32 bits: such a
  // sequence lies far right, off the view, and draws nothing here.
  void farTicksStayOffTheView() {
    // This adds 25 to the default zoom of 10: 35 x 100,000,000 is 3,500,000,000, above the
    // 2,147,483,647 a signed 32-bit number holds. At zoom 10 both ticks would still fit and the
    // test would show nothing.
    TheSong().ChangeZoom(25);
    AddSequence(0, 100'000'000, 200'000'000, "loin");
    const QImage image = box->grab().toImage();
    // Row 4 lies just under the top edge of a bar on track 0, so a sequence drawn there by mistake
    // would be seen in whichever columns it covered.
    for (int x = 0; x < box->width(); ++x) {
      const QColor pixel = image.pixelColor(x, 4);
      QVERIFY2(pixel == kCream || pixel == kDottedGray || pixel == Qt::black, qPrintable(QString::number(x)));
    }
  }

  void playCursorAndTakesBeingRecorded() {
    CMidiEngine& engine = TheEngine();
    engine.positionTick.store(960);  // x 30
    QImage image = box->grab().toImage();
    // The cursor is three pixels wide around its tick and as high as the box.
    for (int x : {29, 30, 31}) {
      QCOMPARE(image.pixelColor(x, 0), kCursorColour);
      QCOMPARE(image.pixelColor(x, 456), kCursorColour);
    }
    QVERIFY(image.pixelColor(28, 12) != kCursorColour);
    QVERIFY(image.pixelColor(32, 12) != kCursorColour);

    // Moved away so the cursor cannot cover the pixels of the takes.
    engine.positionTick.store(kFarTick);
    engine.recordSpan[2].startTick.store(480);
    engine.recordSpan[2].lastTick.store(1920);
    engine.recordSpan[5].startTick.store(480);
    // Start and last tick are equal on track 5, so its lane must stay empty even while recording.
    engine.recordSpan[5].lastTick.store(480);  // nothing recorded yet
    image = box->grab().toImage();
    QCOMPARE(image.pixelColor(35, 60), kCream);  // not recording: no take
    engine.recording.store(1);
    image = box->grab().toImage();
    // The take runs from x 20, tick 480, to x 48, one pixel short of where a finished sequence
    // would end, in the same rows 53 to 74 of lane 2.
    QCOMPARE(image.pixelColor(20, 53), kTakeGray);
    QCOMPARE(image.pixelColor(48, 74), kTakeGray);
    QCOMPARE(image.pixelColor(49, 60), kCream);
    QCOMPARE(image.pixelColor(19, 60), kCream);
    QCOMPARE(image.pixelColor(35, 135), kCream);
  }

  // ---- the 30 ms timer --------------------------------------------------------------------

  void theEndOfARecordingRepaintsTheTakesAsSequences() {
    PaintRecorder recorder;
    box->installEventFilter(&recorder);
    CMidiEngine& engine = TheEngine();
    engine.positionTick.store(kFarTick);
    engine.recordSpan[2].startTick.store(480);
    engine.recordSpan[2].lastTick.store(1920);
    engine.recording.store(1);
    // The tick is called directly instead of waiting for the timer. It only asks for a repaint,
    // which arrives when the event loop turns, hence the wait after it.
    box->TimerTick();
    QVERIFY(QTest::qWaitFor([&] { return recorder.count > 0; }, 500));
    QCOMPARE(box->grab().toImage().pixelColor(35, 60), kTakeGray);
    // Stop: the take is a sequence of track 2 now, and the whole box is drawn again.
    recorder.painted = QRegion();
    // The grab above also paints the box through a paint event, so the recorder must be emptied
    // after it and not before.
    recorder.count = 0;
    engine.recording.store(0);
    // The engine is not really recording, so the test itself adds the sequence that the take
    // becomes.
    AddSequence(2, 480, 1920, "Prise");
    box->TimerTick();
    QVERIFY(QTest::qWaitFor([&] { return recorder.count > 0; }, 500));
    // This is lane 2 from x 10 to 49, the whole of the take's place: repainting the cursor's strip
    // alone would leave the gray take on screen.
    QVERIFY(recorder.painted.contains(QRect(10, 50, 40, 25)));
    box->removeEventFilter(&recorder);
  }

  void timerRepaintsOnlyTheOldAndNewCursorStrips() {
    PaintRecorder recorder;
    box->installEventFilter(&recorder);
    CMidiEngine& engine = TheEngine();
    // The first tick makes the strip at tick 0 the old one, and the wait lets pending paints, the
    // window's own included, finish before the recorder is emptied.
    engine.positionTick.store(0);
    box->TimerTick();
    QTest::qWait(60);
    recorder.painted = QRegion();
    recorder.count = 0;
    engine.positionTick.store(960);
    box->TimerTick();
    QVERIFY(QTest::qWaitFor([&] { return recorder.count > 0; }, 500));
    // The strip at tick 0 is x 8..11, the one at tick 960 is x 28..31: their union only.
    QCOMPARE(recorder.painted.boundingRect(), QRect(8, 0, 24, 457));
    QCOMPARE(ThePlayCursorStrip(), QRect(28, 0, 4, 457));
    // No change: no repaint.
    recorder.count = 0;
    box->TimerTick();
    // Longer than the 30 ms period, so the box's own timer may fire too and must also find nothing
    // to repaint.
    QTest::qWait(40);
    QCOMPARE(recorder.count, 0);
    box->removeEventFilter(&recorder);
  }

  void timerPagesRightWhilePlayingPastTheEdge() {
    CMidiEngine& engine = TheEngine();
    CSong& song = TheSong();
    engine.positionTick.store(480 * 70);  // x 710 + 8 - 10, past the box's right edge 701
    box->TimerTick();                      // stopped: no paging
    QCOMPARE(song.GetScrollX(), 0);
    // Playing is on for this single call, so just one page is turned.
    engine.playing.store(1);
    box->TimerTick();
    engine.playing.store(0);
    // A page is the box's width. The song holds the scroll as a negative offset, while the scroll
    // bar shows the same distance as a positive value.
    QCOMPARE(song.GetScrollX(), -702);
    QCOMPARE(window->HorizontalBar()->value(), 702);
    // 710 - 702 = 8, so after paging the cursor stands near the left edge.
    const int cursorX = box->TickToX(480 * 70);
    QVERIFY(cursorX >= 0 && cursorX < box->width());
  }

  void timerRepaintsEverythingWhileATakeGrows() {
    PaintRecorder recorder;
    box->installEventFilter(&recorder);
    CMidiEngine& engine = TheEngine();
    // Lets the paints of the newly shown window pass, which would otherwise be taken for the
    // timer's.
    QTest::qWait(40);
    recorder.painted = QRegion();
    recorder.count = 0;
    engine.recording.store(1);
    // The tick finds a last tick it has not seen before and asks for the whole box; the value it
    // then keeps for track 3 is checked below.
    engine.recordSpan[3].lastTick.store(700);
    box->TimerTick();
    QVERIFY(QTest::qWaitFor([&] { return recorder.count > 0; }, 500));
    QCOMPARE(recorder.painted.boundingRect(), box->rect());
    QCOMPARE(TheLastRecordedTicks()[3], 700);
    box->removeEventFilter(&recorder);
  }

private:
  // Owned by the test: made in init, deleted in cleanup.
  ArrangementWindow* window = nullptr;
  // Belongs to the window and goes with it, so it is valid only between init and cleanup.
  ArrEditorBox* box = nullptr;
};

// Supplies a main that creates the application object the widgets need and runs the private slots
// as tests.
QTEST_MAIN(ArrEditorBoxTest)
#include "arr_editor_box_test.moc"
