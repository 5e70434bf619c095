// The tempo editor: where its children lie, inserting, selecting, dragging and deleting tempos
// at pixel coordinates of the tempo box, what the box and the ruler paint, the play cursor's
// timer, zoom and scroll bars, and opening and closing the one window in a frame's client.
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/main_frame.h"
#include "ui/mdi_client.h"
#include "ui/shell_handles.h"
#include "views/editors/event_list.h"
#include "views/editors/tempo_editor.h"
#include "views/editors/tempo_editor_box.h"
#include "views/editors/tempo_pos_bar.h"
#include "views/editors/value_tip.h"

namespace {

// Checks compare pixels for exact equality with these, so a change of shade in the painting code
// must be matched here. The greys are an unselected tempo's fill (128), the value lines (194) and
// the dotted beat lines (164); orange is the ruler's background.
const QColor kGrey128(128, 128, 128);
const QColor kGrey194(194, 194, 194);
const QColor kGrey164(164, 164, 164);
const QColor kOrange(240, 100, 0);
const QColor kCursor(127, 127, 0);

// The window at 816 x 441: the tempo box's client area is 798 x 398.
TempoEditorWindow* MakeWindow() {
  // The window gets no parent, so the caller owns it and has to delete it.
  auto* window = new TempoEditorWindow(std::make_unique<TempoView>(), nullptr, AppWindowContext());
  window->resize(816, 441);
  window->show();
  return window;
}

// Delivers the event synchronously through sendEvent, so a test can check the result on the next
// line without running the event loop. The point is in the target's own coordinates; the global
// position is derived from it to keep the two consistent.
void Send(QWidget* target, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(point), QPointF(target->mapToGlobal(point)), button, buttons, modifiers);
  QApplication::sendEvent(target, &event);
}
void Press(QWidget* box, QPoint point) {
  Send(box, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
}
void DragTo(QWidget* box, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // A move names no button as its cause; the held left button appears only in the button state, as
  // Qt reports real drags.
  Send(box, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton, modifiers);
}
void Release(QWidget* box, QPoint point) {
  // By the time of a release the button is no longer among those held, hence the empty state.
  Send(box, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}
void RightClick(QWidget* box, QPoint point) {
  Send(box, QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton);
  Send(box, QEvent::MouseButtonRelease, point, Qt::RightButton, Qt::NoButton);
}

// Returns tick and tempo pairs in the order of the linked list, without sorting, so comparing the
// result also checks that the editor keeps the list ordered.
QList<QPair<int, int>> Tempos() {
  QList<QPair<int, int>> tempos;
  for (const CObjectEvent* e = TheSong().GetLists()->tempoHead; e; e = e->next) {
    tempos << qMakePair(e->tick, static_cast<const CObjectMetaEventTempo*>(e)->bpm);
  }
  return tempos;
}
// Returns the first tempo in the list at this tick, or null if there is none. Most callers
// dereference the result at once, so the tempo has to exist. When two share a tick, the later one
// is reached through next.
CObjectMetaEventTempo* TempoAt(int tick) {
  for (CObjectEvent* e = TheSong().GetLists()->tempoHead; e; e = e->next) {
    if (e->tick == tick) return static_cast<CObjectMetaEventTempo*>(e);
  }
  return nullptr;
}
QList<int> SelectedTicks() {
  QList<int> ticks;
  for (const CObjectEvent* e = TheSong().GetLists()->tempoHead; e; e = e->next) {
    if (static_cast<const CObjectMetaEventTempo*>(e)->selected) ticks << e->tick;
  }
  return ticks;
}

// Song with tempos 120 at 0, 100 at 960 (column 30) and 150 at 1920 (column 50), nothing
// selected and not modified.
void ThreeTempos() {
  // Relies on a freshly reset song, which already holds the 120 at tick 0. The columns follow from
  // 10 + tick * zoom / 480: at zoom 10, tick 960 gives 10 + 20 = 30.
  CSong& song = TheSong();
  song.SetTempo(960, 100);
  song.SetTempo(1920, 150);
  // Selection and the modified flag are cleared after the inserts, so whatever a test finds set
  // later comes from its own actions.
  for (CObjectEvent* e = song.GetLists()->tempoHead; e; e = e->next) {
    static_cast<CObjectMetaEventTempo*>(e)->selected = 0;
  }
  song.SetModified(0);
}

// Tells whether a black or nearly black pixel lies in the area, both edges included. The ruler's
// orange has a qGray of 132, above the limit of 80, so the background doesn't count while black
// digits do.
bool AnyDark(const QImage& image, QRect area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 80) return true;
    }
  }
  return false;
}

}  // namespace

// QtTest calls init and cleanup around every test function and every data row, so each starts with
// its own window. The song and the engine are shared by the whole process, which is why init puts
// them back to a known state.
class TempoEditorTest : public QObject {
  Q_OBJECT

private slots:
  // Song and play position are reset before the window is built, so the editor starts from a song
  // with one tempo, 120 at tick 0, and a cursor at the start. Waiting for exposure makes sure the
  // window is really on screen before a test uses it.
  void init() {
    TheSong().Reset();
    TheEngine().positionTick.store(0);
    window = MakeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    box = window->Box();
  }

  // The window goes before the song is cleared, so no editor is open on a song being emptied. A
  // test that has already deleted the window must leave a null pointer here, which delete ignores.
  void cleanup() {
    delete window;
    window = nullptr;
    TheSong().Clear();
  }

  // The rectangles tile the 816 x 441 window. Across, the 768 of the bar and two buttons of 16
  // make 800, and the vertical bar fills the rest. Down, the ruler takes 25 rows with its border,
  // the box 400 with its own, and the bottom row the last 16.
  void childrenLieAtTheirRectangles_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("ruler 152, inside its border") << int(kTempoChildRuler) << QRect(1, 1, 798, 23);
    QTest::newRow("tempo box 151, inside its border") << int(kTempoChildBox) << QRect(1, 26, 798, 398);
    QTest::newRow("horizontal bar 200") << int(kTempoChildHorizontalBar) << QRect(0, 425, 768, 16);
    QTest::newRow("zoom - 202") << int(kTempoChildZoomOut) << QRect(768, 425, 16, 16);
    QTest::newRow("zoom + 201") << int(kTempoChildZoomIn) << QRect(784, 425, 16, 16);
    QTest::newRow("vertical bar 210") << int(kTempoChildVerticalBar) << QRect(800, 0, 16, 425);
  }
  void childrenLieAtTheirRectangles() {
    QFETCH(int, id);
    QFETCH(QRect, expected);
    QWidget* child = window->Child(id);
    QVERIFY(child != nullptr);
    QCOMPARE(child->geometry(), expected);
  }

  // A right click on a free column inserts, one on a tempo's column only selects, and only the
  // insert marks the song modified. The click at y 200 stands at the height of 100, yet the new
  // tempo is 120: the height of the click does not set the value.
  void rightButtonInsertsOrSelects() {
    CSong& song = TheSong();
    song.SetModified(0);
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}}));
    // Below the baseline: nothing at all.
    RightClick(box, QPoint(30, 301));
    QCOMPARE(Tempos().size(), 1);
    QCOMPARE(song.GetModified(), 0);
    // Empty space at column 30 is tick 960: a selected tempo of 120, the song modified.
    RightClick(box, QPoint(30, 200));
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}, {960, 120}}));
    QCOMPARE(SelectedTicks(), QList<int>{960});
    QCOMPARE(song.GetModified(), 1);
    // On the first tempo's bar (columns 10..19), even above its top: only selected.
    song.SetModified(0);
    RightClick(box, QPoint(19, 20));
    QCOMPARE(Tempos().size(), 2);
    QCOMPARE(SelectedTicks(), QList<int>{0});
    QCOMPARE(song.GetModified(), 0);
  }

  // A tempo's top lies at y = 300 - bpm. From 10 rows above it to 4 below, a press grabs the
  // value; from 5 below down to the baseline at 300, it grabs the body. A selectedTick of -1 means
  // no tempo may be left selected.
  void leftPressHitsTopOrBody_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("hit");  // 0 nothing, 1 move, 2 value
    QTest::addColumn<int>("selectedTick");
    // Tempo 100 at tick 960: columns 30..39, top at 200.
    QTest::newRow("body 5 below the top") << QPoint(35, 205) << 1 << 960;
    QTest::newRow("body at the baseline") << QPoint(30, 300) << 1 << 960;
    QTest::newRow("top, 4 below") << QPoint(39, 204) << 2 << 960;
    QTest::newRow("top, 10 above") << QPoint(35, 190) << 2 << 960;
    QTest::newRow("11 above the top") << QPoint(35, 189) << 0 << -1;
    QTest::newRow("below the baseline") << QPoint(35, 301) << 0 << -1;
    QTest::newRow("right of the bar") << QPoint(40, 250) << 0 << -1;
    // The top of 150 is at 150, so y 160 is 10 below it and in the body.
    QTest::newRow("tempo 150 body") << QPoint(50, 160) << 1 << 1920;
  }
  void leftPressHitsTopOrBody() {
    QFETCH(QPoint, point);
    QFETCH(int, hit);
    QFETCH(int, selectedTick);
    ThreeTempos();
    // Another tempo is selected beforehand to show that HitTest itself changes the selection: it
    // drops the old one even when it hits nothing.
    TempoAt(0)->selected = 1;
    CObjectMetaEventTempo* found = nullptr;
    const TempoHit result = box->HitTest(point.x(), point.y(), &found);
    QCOMPARE(int(result), int(hit == 0 ? TempoHit::Nothing : hit == 1 ? TempoHit::Move : TempoHit::Value));
    QCOMPARE(SelectedTicks(), selectedTick < 0 ? QList<int>{} : QList<int>{selectedTick});
    // On a miss the out pointer stays null.
    QCOMPARE(found, selectedTick < 0 ? nullptr : TempoAt(selectedTick));
  }

  // Dragging the top: one beat per minute per pixel, clamped to 30..250, the label following.
  void valueDragChangesAndClampsTheTempo() {
    ThreeTempos();
    Press(box, QPoint(35, 200));
    QVERIFY(box->DragState().valueDrag);
    QCOMPARE(box->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(TheValueTip().Window() != nullptr);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("100"));
    // 80 rows above the press at 200, so 100 becomes 180.
    DragTo(box, QPoint(35, 120));
    QCOMPARE(TempoAt(960)->bpm, 180);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("180"));
    QCOMPARE(TheSong().GetTempoAt(960), 180);
    // 200 rows up would give 300, so the upper limit holds; the drag down to 397 would go below
    // zero and stops at 30.
    DragTo(box, QPoint(35, 0));
    QCOMPARE(TempoAt(960)->bpm, 250);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("250"));
    DragTo(box, QPoint(35, 397));
    QCOMPARE(TempoAt(960)->bpm, 30);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("30"));
    QCOMPARE(TheSong().GetModified(), 1);
    Release(box, QPoint(35, 397));
    QVERIFY(!box->DragState().valueDrag);
    QCOMPARE(box->cursor().shape(), Qt::ArrowCursor);
    // Once released, moves change nothing.
    Send(box, QEvent::MouseMove, QPoint(35, 100), Qt::NoButton, Qt::NoButton);
    QCOMPARE(TempoAt(960)->bpm, 30);
  }

  // Dragging the body: tick by PPQ / zoom per pixel, never below 0, the list kept in tick order.
  void moveDragMovesTheTempoInTickOrder() {
    ThreeTempos();
    // The press is 2 columns inside the bar that starts at 50. The drag is measured from this
    // point, so the bar's left edge does not jump to the pointer.
    Press(box, QPoint(52, 250));
    QVERIFY(box->DragState().moveDrag);
    QCOMPARE(box->cursor().shape(), Qt::SizeHorCursor);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("0002.01.000"));
    // 1920 - 25 * 48 = 720, which passes the tempo at 960, so the entry has to change places in
    // the list. The label counts bars and beats from 1: 720 is one beat of 480 plus 240.
    DragTo(box, QPoint(27, 250));  // 25 columns left: 1200 ticks
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}, {720, 150}, {960, 100}}));
    QCOMPARE(TheValueTip().Text(), QStringLiteral("0001.02.240"));
    QCOMPARE(TheSong().GetTempoAt(800), 150);
    QCOMPARE(TheSong().GetModified(), 1);
    // 52 columns are 2496 ticks, more than the 1920 available, so the tick stops at 0. The tempo
    // already there stays, and the moved one is listed after it.
    DragTo(box, QPoint(0, 250));   // past tick 0
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}, {0, 150}, {960, 100}}));
    QCOMPARE(TheValueTip().Text(), QStringLiteral("0001.01.000"));
    Release(box, QPoint(0, 250));
    QVERIFY(!box->DragState().moveDrag);
    // A press beside every tempo deselects them all and starts nothing.
    Press(box, QPoint(300, 250));
    QVERIFY(!box->DragState().moveDrag && !box->DragState().valueDrag);
    QCOMPARE(SelectedTicks(), QList<int>{});
    Release(box, QPoint(300, 250));
  }

  // The tempo lands on the nearest point of the note grid (1/16: 120 ticks, 48 ticks a pixel);
  // Shift or the grid switched off frees it.
  void moveDragSnapsToTheNoteGrid() {
    CSong& song = TheSong();
    song.SetNoteGrid(4);
    ThreeTempos();
    Press(box, QPoint(52, 250));
    // Two columns left is 1920 - 96 = 1824, and the nearest multiple of 120 is 1800.
    DragTo(box, QPoint(50, 250));  // 1824
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}, {960, 100}, {1800, 150}}));
    QCOMPARE(TheValueTip().Text(), QStringLiteral("0001.04.360"));
    // The same point with Shift gives the unsnapped 1824. Snapping is thus decided anew at each
    // move, and the tick is worked out from the press, not from the snapped 1800.
    DragTo(box, QPoint(50, 250), Qt::ShiftModifier);
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}, {960, 100}, {1824, 150}}));
    // 1728 is 48 from 1680 and 72 from 1800, so it goes down.
    DragTo(box, QPoint(48, 250));  // 1728
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}, {960, 100}, {1680, 150}}));
    // Snapping is off for just one move; with it on, 1776 would land on 1800. It is restored
    // before the comparison because a failing QCOMPARE returns from the test at once.
    song.noteGridSnap = 0;
    DragTo(box, QPoint(49, 250));  // 1776
    song.noteGridSnap = 1;
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}, {960, 100}, {1776, 150}}));
    Release(box, QPoint(49, 250));
  }

  // The tempo follows the pointer from the press: back from past tick 0, and pixel by pixel
  // where a pixel is not a whole number of ticks (2.5 at 25 per quarter; free of the grid).
  void moveDragFollowsThePointerFromThePress() {
    ThreeTempos();
    Press(box, QPoint(52, 250));
    // The tick is held at 0 while the pointer is far past it. Coming back to column 27 must give
    // 720 again; adding pixel steps to the held 0 would give 1296.
    DragTo(box, QPoint(0, 250));
    QCOMPARE(TempoAt(0)->next->tick, 0);
    DragTo(box, QPoint(27, 250));
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}, {720, 150}, {960, 100}}));
    Release(box, QPoint(27, 250));

    CSong& song = TheSong();
    song.Reset();
    // At 25 ticks per quarter and zoom 10 a pixel is 2.5 ticks, and tick 50 still lies at column
    // 30.
    QCOMPARE(song.SetTicksPerQuarter(25), 1);
    song.SetTempo(50, 100);  // column 30
    Press(box, QPoint(32, 250));
    QVERIFY(box->DragState().moveDrag);
    // Ten moves of one pixel must add up to 25 ticks, 50 to 75. Rounding each step down to 2 would
    // end at 70, which a single long move would not reveal.
    for (int x = 33; x <= 42; ++x) DragTo(box, QPoint(x, 250), Qt::ShiftModifier);
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}, {75, 100}}));
    Release(box, QPoint(42, 250));
  }

  // The two selected tempos are neighbours in the list, so the deletion has to carry on correctly
  // after unlinking an entry whose successor goes too.
  void deleteKeyRemovesTheSelectedTempos() {
    ThreeTempos();
    TempoAt(960)->selected = 1;
    TempoAt(1920)->selected = 1;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}}));
    QCOMPARE(TheSong().GetModified(), 1);
    // The tempo at tick 0 is not deleted: the map never empties.
    TempoAt(0)->selected = 1;
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(Tempos(), (QList<QPair<int, int>>{{0, 120}}));
  }

  void boxPaintsTheTempoMap() {
    ThreeTempos();
    TempoAt(1920)->selected = 1;
    TheEngine().positionTick.store(2880);  // column 70
    box->update();
    // The grabbed image is measured in device pixels, so the coordinates below hold at a device
    // pixel ratio of 1.
    const QImage image = box->grab().toImage();
    // Optional: with the variable set, the whole window is also saved as a picture to look at. The
    // checks don't depend on it.
    if (qEnvironmentVariableIsSet("QUORLA_GRAB_DIR")) {
      window->grab().save(qEnvironmentVariable("QUORLA_GRAB_DIR") + QStringLiteral("/tempo_editor.png"));
    }
    // Tempo 100 at column 30, unselected: grey inside, black outline from its top 200 to 299.
    QCOMPARE(image.pixelColor(35, 250), kGrey128);
    QCOMPARE(image.pixelColor(30, 250), QColor(Qt::black));
    QCOMPARE(image.pixelColor(39, 250), QColor(Qt::black));
    QCOMPARE(image.pixelColor(35, 200), QColor(Qt::black));
    QCOMPARE(image.pixelColor(35, 199), QColor(Qt::white));
    QCOMPARE(image.pixelColor(40, 260), QColor(Qt::white));
    // Tempo 150 at column 50, selected: black.
    QCOMPARE(image.pixelColor(55, 200), QColor(Qt::black));
    // Baseline, value lines, scale ticks, bar lines every 40 columns at zoom 10.
    QCOMPARE(image.pixelColor(400, 300), QColor(Qt::black));
    // Row 100 stands for a tempo of 200.
    QCOMPARE(image.pixelColor(400, 100), kGrey194);
    QCOMPARE(image.pixelColor(1, 60), QColor(Qt::black));
    QCOMPARE(image.pixelColor(4, 60), QColor(Qt::white));
    // Column 130 is 10 + 3 * 40, the start of bar 4. The line ends at the baseline, so row 301 is
    // white again.
    QCOMPARE(image.pixelColor(130, 20), QColor(Qt::black));
    QCOMPARE(image.pixelColor(131, 20), QColor(Qt::white));
    QCOMPARE(image.pixelColor(130, 301), QColor(Qt::white));
    // No beat lines at zoom 10.
    QCOMPARE(image.pixelColor(140, 21), QColor(Qt::white));
    // Red numbers just above the value lines.
    bool red = false;
    // An area is searched instead of one pixel because the shape of the digits depends on the
    // font. Requiring little green keeps the white background from counting as red.
    for (int y = 38; y < 50 && !red; ++y) {
      for (int x = 2; x < 24 && !red; ++x) red = image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 80;
    }
    QVERIFY(red);
    // The play cursor, 3 columns around column 70, the whole height.
    for (const int x : {69, 70, 71}) QCOMPARE(image.pixelColor(x, 390), kCursor);
    QCOMPARE(image.pixelColor(72, 390), QColor(Qt::white));
  }

  void beatLinesFromZoom13_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("zoom 12") << 12 << false;
    QTest::newRow("zoom 13") << 13 << true;
  }
  void beatLinesFromZoom13() {
    QFETCH(int, zoom);
    QFETCH(bool, drawn);
    // The zoom is written straight into the view; grab paints the widget anew, so no update call
    // is needed.
    window->View().pixelsPerQuarter = zoom;
    const int beat = zoom + 10;  // tick 480
    const QImage boxImage = box->grab().toImage();
    bool dotted = false;
    // The line is dotted, so any single row may fall in a gap; the whole column above the baseline
    // is scanned.
    for (int y = 0; y < 300; ++y) dotted = dotted || boxImage.pixelColor(beat, y) == kGrey164;
    QCOMPARE(dotted, drawn);
    const QImage rulerImage = window->Ruler()->grab().toImage();
    // At a beat only row 20 turns black. Row 10 stays orange because the beat mark is short, while
    // the mark of a bar reaches up to it.
    QCOMPARE(rulerImage.pixelColor(beat, 20) == QColor(Qt::black), drawn);
    QCOMPARE(rulerImage.pixelColor(beat, 10), kOrange);
    QCOMPARE(rulerImage.pixelColor(10, 10), QColor(Qt::black));  // bar 1
  }

  void rulerNumbersBars_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("numbered");
    QTest::newRow("zoom 1, bar 17") << 1 << 17 << true;
    QTest::newRow("zoom 1, bar 5") << 1 << 5 << false;
    QTest::newRow("zoom 4, bar 5") << 4 << 5 << true;
    QTest::newRow("zoom 6, bar 2") << 6 << 2 << false;
    QTest::newRow("zoom 7, bar 2") << 7 << 2 << true;
  }
  // Checks the rule itself through NumbersBar, then that the painted ruler agrees with it.
  void rulerNumbersBars() {
    QFETCH(int, zoom);
    QFETCH(int, bar);
    QFETCH(bool, numbered);
    QCOMPARE(TempoPosBar::NumbersBar(bar, zoom), numbered);
    if (zoom < 4) return;  // bars 4 columns apart leave no room to look between them
    window->View().pixelsPerQuarter = zoom;
    // A bar is four quarters wide: at zoom 4, bar 5 starts at 10 + 16 * 4 = 74.
    const int x = 10 + 4 * zoom * (bar - 1);
    const QImage image = window->Ruler()->grab().toImage();
    QCOMPARE(image.pixelColor(x, 12), QColor(Qt::black));
    // The area starts 2 columns after the bar's mark and ends 3 before the next, so neither mark
    // is taken for a number. For bar 5 at zoom 4 that is columns 76 to 87, with the next bar at
    // 90.
    QCOMPARE(AnyDark(image, QRect(x + 2, 0, 4 * zoom - 4, 16)), numbered);
  }

  void zoomButtonsStopAtTheirLimits() {
    auto click = [&](int id) { QTest::mouseClick(qobject_cast<QPushButton*>(window->Child(id)), Qt::LeftButton); };
    QCOMPARE(window->View().pixelsPerQuarter, 10);
    window->HorizontalBar()->setValue(400);
    // With the code Other the view takes over the position the bar already has, stored negated as
    // its offset.
    window->Scroll(Qt::Horizontal, ScrollCode::Other);
    QCOMPARE(window->View().offsetX, -400);
    click(kTempoChildZoomOut);
    QCOMPARE(window->View().pixelsPerQuarter, 9);
    // The offset scales with the zoom, -400 * 9 / 10 = -360, so the view keeps its place in the
    // song. The focus returns to the box after the click.
    QCOMPARE(window->View().offsetX, -360);
    QVERIFY(box->hasFocus());
    // The limits, 1 and 40, are set directly to spare the clicks leading up to them.
    window->View().pixelsPerQuarter = 1;
    window->View().offsetX = 0;
    click(kTempoChildZoomOut);
    QCOMPARE(window->View().pixelsPerQuarter, 1);
    window->View().pixelsPerQuarter = 40;
    click(kTempoChildZoomIn);
    QCOMPARE(window->View().pixelsPerQuarter, 40);
  }

  void scrollBarsFollowTheSongEnd() {
    // Song end 228480 at zoom 10: 4810 columns of content over 798.
    QScrollBar* horizontal = window->HorizontalBar();
    QVERIFY(horizontal->isEnabled());
    QCOMPARE(horizontal->pageStep(), 798);
    // The maximum is the content less one page, 4012, so the last position shows the end of the
    // content.
    QCOMPARE(horizontal->maximum(), 4810 - 798);
    window->Scroll(Qt::Horizontal, ScrollCode::LineForward);
    QCOMPARE(window->View().offsetX, -40);
    // 398 rows show all 330: no vertical scrolling.
    QVERIFY(!window->VerticalBar()->isEnabled());
    // The box is 43 rows lower than the window, so 157 remain, fewer than the 330 needed.
    window->resize(816, 200);
    QVERIFY(window->VerticalBar()->isEnabled());
    window->Scroll(Qt::Vertical, ScrollCode::LineForward);
    QCOMPARE(window->View().offsetY, -20);
    // With the song shortened, everything fits: the offset left by the earlier scroll must return
    // to 0, or the content would stay shifted with a bar that can't bring it back.
    TheSong().SetSongEnd(0);
    window->UpdateScrollBars();
    QCOMPARE(window->View().offsetX, 0);
    QVERIFY(!horizontal->isEnabled());
  }

  void refreshRequestFollowsAChangeMadeElsewhere() {
    QVERIFY(window->HorizontalBar()->isEnabled());
    TheSong().SetSongEnd(0);
    // The bars are checked right after this call, so the request has to be handled before it
    // returns.
    SendRefresh(window);
    QVERIFY(!window->HorizontalBar()->isEnabled());
  }

  void cursorTimerFollowsThePosition() {
    TheEngine().positionTick.store(960);  // column 30: strip 29..31
    // The strip changes only once the timer has fired, so the check runs the event loop and
    // retries for up to 500 ms.
    QTRY_COMPARE_WITH_TIMEOUT(window->View().cursorStrip, QRect(29, 0, 3, box->height()), 500);
  }

  // One window in the frame's client, opened by its command; closing it renumbers the others.
  void opensOnceAndClosesCleanly() {
    // The test needs an editor opened by the frame, so the one from init goes first. The box
    // pointer is invalid from here on.
    delete window;
    window = nullptr;
    MainFrame frame;
    frame.resize(1000, 700);
    frame.show();
    frame.activateWindow();
    // A widget reports focus only in the active window, so the focus check further down depends on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QMdiArea* client = frame.Client();
    ShellHandles& handles = TheShellHandles();
    frame.OnCommand(kCommandTempoEditor);
    TempoEditorWindow* opened = TheTempoEditor(TheShellHandles());
    QVERIFY(opened != nullptr);
    QCOMPARE(handles.tempoEditor.data(), opened);
    QCOMPARE(opened->objectName(), QStringLiteral("MdiTempoWndClass"));
    QCOMPARE(opened->windowTitle(), QStringLiteral("Editeur de tempo"));
    QCOMPARE(MdiChildId(opened), kFirstMdiChildId);
    QVERIFY(opened->Box()->hasFocus());
    QCOMPARE(OpenTempoEditor(client, AppWindowContext()), opened);
    QCOMPARE(client->subWindowList().size(), 1);

    SequenceHeader header;
    header.endTick = 1920;
    // OpenEventList is handed no sequence, so the one to list is marked as selected.
    header.selected = 1;
    CSequence* sequence = TheSong().AddSequence(header);
    QVERIFY(OpenEventList(client, AppWindowContext()) != nullptr);
    QCOMPARE(sequence->listWindowId, kFirstMdiChildId + 1);
    // The event list was opened last. Asking for the tempo editor again must bring the existing
    // window to the front, not make a second one.
    QCOMPARE(OpenTempoEditor(client, AppWindowContext()), opened);
    QCOMPARE(client->activeSubWindow()->widget(), opened);
    QCOMPARE(CloseMdiChild(opened), 1);
    QVERIFY(handles.tempoEditor.isNull());
    // The list window moves down from the second id to the first, and its sequence has to be told,
    // since it stores the id.
    QCOMPARE(sequence->listWindowId, kFirstMdiChildId);
    QVERIFY(OpenTempoEditor(client, AppWindowContext()) != nullptr);
    // The event list and the new editor; the closed window must no longer be counted.
    QCOMPARE(client->subWindowList().size(), 2);
  }

private:
  // Owned by the test, made in init and deleted in cleanup; the box is borrowed from it and valid
  // only as long as it lives.
  TempoEditorWindow* window = nullptr;
  TempoEditorBox* box = nullptr;
};

// Supplies main with a QApplication. The moc output is included below it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TempoEditorTest)
#include "tempo_editor_test.moc"
