// The matrix editor's note grid: what is painted where, what the mouse and the Delete key do to
// the notes at the box's own pixel coordinates, and how the 30 ms timer moves the play cursor.
// Geometry unless a test says otherwise: offsetX 0 (tick 0 at x 10), offsetY 0 (the row of
// pitch 119 at y 0..9), 40 pixels per quarter note, 480 ticks per quarter, grid of sixteenths.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QtTest>
#include <cstring>
#include <vector>

#include "engine/midi_engine.h"
#include "model/events.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/scripted_platform_services.h"
#include "ui/shell_handles.h"
#include "ui/view_options.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_view.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kBeatGrey(164, 164, 164);
const QColor kSixteenthGrey(194, 194, 194);
const QColor kNoteGrey(128, 128, 128);
const QColor kCursorColour(127, 127, 0);

constexpr int kFarTick = 480 * 400;  // a play position far right of the box

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, modifiers);
  QApplication::sendEvent(target, &event);
}
void Press(QWidget* box, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(box, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}
void DragTo(QWidget* box, QPoint at) { SendMouse(box, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
void MoveFree(QWidget* box, QPoint at) { SendMouse(box, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
void Release(QWidget* box, QPoint at) {
  SendMouse(box, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
void RightClick(QWidget* box, QPoint at) {
  SendMouse(box, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  SendMouse(box, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
}

// Collects the regions the box is asked to paint.
class PaintRecorder : public QObject {
public:
  QRegion painted;
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(event)->region();
      ++count;
    }
    return false;
  }
};

// The grid lines with 0 <= x < right as (x, kind), from a walk of every sixteenth from tick 0.
QList<QPair<int, int>> FullWalkLines(const CSong& song, int offsetX, int zoom, int right) {
  QList<QPair<int, int>> lines;
  const int ppq = song.GetTicksPerQuarter();
  const float step = static_cast<float>(zoom) / 4.0f;
  int beatsLeft = 0, sixteenthsLeft = 0, perBeat = 4;
  for (int64_t i = 0;; ++i) {
    const float offset = static_cast<float>(i) * step;
    const int64_t x = static_cast<int64_t>(offset) + offsetX + MatrixBox::kMargin;
    if (x >= right) break;
    int kind = 2;
    if (beatsLeft <= 0 && sixteenthsLeft <= 0) {
      uint8_t signature[4] = {4, 2, 24, 8};
      song.GetTimeSignatureAt(static_cast<int>(static_cast<double>(ppq) * static_cast<double>(offset) / zoom), signature);
      perBeat = signature[1] > 4 ? 0 : 16 >> signature[1];
      beatsLeft = signature[0] - 1;
      sixteenthsLeft = perBeat - 1;
      kind = 0;
    } else if (sixteenthsLeft <= 0) {
      --beatsLeft;
      sixteenthsLeft = perBeat - 1;
      kind = 1;
    } else {
      --sixteenthsLeft;
    }
    if (x >= 0) lines.append({static_cast<int>(x), kind});
  }
  return lines;
}

}  // namespace

class MatrixBoxTest : public QObject {
  Q_OBJECT

  QWidget* parent = nullptr;
  MatrixBox* box = nullptr;
  MatrixView view;
  CSequence* sequence = nullptr;

  CObjectEventNote* AddNote(int tick, int endTick, int pitch, int selected = 0) {
    CObjectEventNote* note = TheSong().AddNote(sequence);
    note->tick = tick;
    note->endTick = endTick;
    note->note = pitch;
    note->selected = selected;
    return note;
  }
  std::vector<CObjectEventNote*> Notes() const {
    std::vector<CObjectEventNote*> notes;
    for (CObjectEvent* e = sequence->firstEvent; e; e = e->next) {
      if (e->GetStatus() == 0x90) notes.push_back(static_cast<CObjectEventNote*>(e));
    }
    return notes;
  }
  QImage Grab() { return box->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Makes the box anew (its creation reads the play position and the view).
  void Remake(int zoom, int offsetX = 0, int offsetY = 0) {
    delete box;
    view.pixelsPerQuarter = zoom;
    view.offsetX = offsetX;
    view.offsetY = offsetY;
    box = new MatrixBox(view, WindowContext{TheSong(), TheEngine(), TheSettings(), TheShellHandles()}, parent);
    box->setGeometry(0, 0, 400, 300);
    box->show();
  }

private slots:
  // Far into a song with many signatures (beats down to a sixty-fourth), odd resolutions and
  // several zooms, the grid has exactly the lines of the walk from tick 0.
  void gridLinesFarIntoTheSongMatchTheFullWalk() {
    for (int ticksPerQuarter : {480, 25, 7}) {
      CSong song;
      song.Reset();
      QCOMPARE(song.SetTicksPerQuarter(ticksPerQuarter), 1);
      int tick = 0;
      for (int i = 0; i < 40; ++i) {
        for (int bars = 0; bars < 1 + (i * 7) % 23; ++bars) tick = song.NextBarTick(tick);
        const uint8_t signature[4] = {static_cast<uint8_t>(1 + i % 7), static_cast<uint8_t>(i % 7), 24, 8};
        QCOMPARE(song.SetTimeSignature(tick, signature), 1);
      }
      for (int zoom : {4, 16, 60}) {
        for (int offsetX : {0, -37, -5000, -123457, -2000000}) {
          QList<QPair<int, int>> walked;
          WalkMatrixLines(song, offsetX, zoom, 700, [&](int x, MatrixLineKind kind) {
            walked.append({x, kind == MatrixLineKind::Bar ? 0 : kind == MatrixLineKind::Beat ? 1 : 2});
          });
          QCOMPARE(walked, FullWalkLines(song, offsetX, zoom, 700));
          QVERIFY(!walked.isEmpty());
        }
      }
    }
  }

  void initTestCase() { LoadShellResources(TheShellHandles()); }

  void init() {
    CSong& song = TheSong();
    song.Reset();
    TheEngine().playing.store(0);
    TheEngine().positionTick.store(kFarTick);
    TheMatrixDragState() = MatrixDragState{};
    SequenceHeader header;
    header.track = 2;
    header.startTick = 0;
    header.endTick = 1920 * 2;
    std::strcpy(header.name, "Notes");
    sequence = song.AddSequence(header);
    view = MatrixView{};
    view.sequence = sequence;
    parent = new QWidget;
    parent->resize(400, 300);
    box = nullptr;
    Remake(40);
    parent->show();
  }

  void cleanup() {
    delete parent;
    parent = nullptr;
    box = nullptr;
    TheSong().Clear();
  }

  void verticalLinesFollowZoomAndSignature_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominatorPower");
    QTest::addColumn<QList<int>>("bars");
    QTest::addColumn<QList<int>>("beats");
    QTest::addColumn<QList<int>>("sixteenths");
    QTest::addColumn<QList<int>>("blank");
    // 4/4 at 40: a sixteenth every 10 pixels, a beat every 40, a bar every 160.
    QTest::newRow("4/4 zoom 40") << 40 << 4 << 2 << QList<int>{10, 170, 330} << QList<int>{50, 90, 130, 210}
                                 << QList<int>{20, 30, 60, 180} << QList<int>{15, 25, 175};
    // At 20 and below the sixteenths are counted but not drawn.
    QTest::newRow("4/4 zoom 20") << 20 << 4 << 2 << QList<int>{10, 90, 170} << QList<int>{30, 50, 70}
                                 << QList<int>{} << QList<int>{15, 20, 25, 35, 95};
    // 7.5 pixels apart, truncated: 0, 7, 15, 22, 30 after the margin.
    QTest::newRow("4/4 zoom 30") << 30 << 4 << 2 << QList<int>{10, 130} << QList<int>{40, 70, 100}
                                 << QList<int>{17, 25, 32, 47} << QList<int>{18, 24, 33};
    // 3/4: a bar every three beats.
    QTest::newRow("3/4 zoom 40") << 40 << 3 << 2 << QList<int>{10, 130, 250} << QList<int>{50, 90, 170}
                                 << QList<int>{20} << QList<int>{15};
    // 6/8: a beat every two sixteenths, six beats a bar.
    QTest::newRow("6/8 zoom 40") << 40 << 6 << 3 << QList<int>{10, 130, 250} << QList<int>{30, 50, 70, 90, 110, 150}
                                 << QList<int>{20, 40, 60, 140} << QList<int>{15};
  }

  void verticalLinesFollowZoomAndSignature() {
    QFETCH(int, zoom);
    QFETCH(int, numerator);
    QFETCH(int, denominatorPower);
    QFETCH(QList<int>, bars);
    QFETCH(QList<int>, beats);
    QFETCH(QList<int>, sixteenths);
    QFETCH(QList<int>, blank);
    const uint8_t signature[4] = {static_cast<uint8_t>(numerator), static_cast<uint8_t>(denominatorPower), 24, 8};
    QVERIFY(TheSong().SetTimeSignature(0, signature));
    Remake(zoom);
    const QImage image = Grab();
    // Row 2 lies on no horizontal line; the dotted beat lines are drawn on even rows.
    for (const int x : bars) QCOMPARE(QColor(image.pixel(x, 2)), kBlack);
    for (const int x : beats) {
      QCOMPARE(QColor(image.pixel(x, 2)), kBeatGrey);
      QCOMPARE(QColor(image.pixel(x, 3)), kWhite);  // dotted
    }
    for (const int x : sixteenths) QCOMPARE(QColor(image.pixel(x, 2)), kSixteenthGrey);
    for (const int x : blank) QCOMPARE(QColor(image.pixel(x, 2)), kWhite);
  }

  void barsFollowASignatureChange() {
    // 3/4 for the first two bars, then 4/4: bars at 10, 130, 250, then every 160.
    const uint8_t threeFour[4] = {3, 2, 24, 8};
    const uint8_t fourFour[4] = {4, 2, 24, 8};
    QVERIFY(TheSong().SetTimeSignature(0, threeFour));
    QVERIFY(TheSong().SetTimeSignature(2880, fourFour));
    Remake(20);
    const QImage image = Grab();
    for (const int x : {10, 70, 130, 210, 290}) QCOMPARE(QColor(image.pixel(x, 2)), kBlack);
    for (const int x : {30, 50, 90, 110, 150, 170, 190, 230}) QCOMPARE(QColor(image.pixel(x, 2)), kBeatGrey);
  }

  void horizontalLinesMarkOctavesAndWhiteKeys() {
    Remake(40, 0, -30);
    const QImage image = Grab();
    // Band tops at -30, 90, 210; x 15 lies between two vertical lines.
    const QList<int> grey = {4, 24, 55, 74, 105, 124, 144, 175, 194, 225, 244, 264, 295};
    const QList<int> black = {40, 90, 160, 210, 280};  // band tops and E-F borders
    for (const int y : grey) QCOMPARE(QColor(image.pixel(15, y)), kSixteenthGrey);
    for (const int y : black) QCOMPARE(QColor(image.pixel(15, y)), kBlack);
    for (const int y : {5, 30, 100, 211}) QCOMPARE(QColor(image.pixel(15, y)), kWhite);
  }

  void notesAndCursorArePaintedAtTheirTicksAndRows() {
    AddNote(480, 960, 119);            // x 50 .. 88, y 1 .. 9
    AddNote(960, 1080, 117, 1);        // selected: x 90 .. 98, y 21 .. 29
    AddNote(-480, -240, 119);          // left of tick 0: not visible
    TheEngine().positionTick.store(1920);  // x 170
    Remake(40);
    const QImage image = Grab();
    QCOMPARE(QColor(image.pixel(50, 1)), kNoteGrey);
    QCOMPARE(QColor(image.pixel(88, 9)), kNoteGrey);
    QCOMPARE(QColor(image.pixel(89, 5)), kWhite);  // the right edge stops one pixel short
    QCOMPARE(QColor(image.pixel(49, 5)), kWhite);
    QCOMPARE(QColor(image.pixel(55, 10)), kWhite);  // the row below
    QCOMPARE(QColor(image.pixel(92, 21)), kBlack);
    QCOMPARE(QColor(image.pixel(98, 29)), kBlack);
    QCOMPARE(QColor(image.pixel(99, 25)), kWhite);
    QCOMPARE(QColor(image.pixel(95, 20)), kWhite);
    QCOMPARE(QColor(image.pixel(95, 11)), kWhite);
    for (const int x : {169, 170, 171}) QCOMPARE(QColor(image.pixel(x, 200)), kCursorColour);
    QCOMPARE(QColor(image.pixel(168, 200)), kWhite);
    QCOMPARE(QColor(image.pixel(172, 200)), kWhite);
  }

  void rightClickCreatesNotesOrBeeps_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("created");
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("pitch");
    // x 57 is tick 564, snapped down to 480; y 25 is the row of pitch 117.
    QTest::newRow("inside the span") << QPoint(57, 25) << 1 << 480 << 117;
    QTest::newRow("left of tick 0") << QPoint(5, 25) << 0 << 0 << 0;
    QTest::newRow("after the sequence's end") << QPoint(10 + 40 * 17, 25) << 0 << 0 << 0;
  }

  void rightClickCreatesNotesOrBeeps() {
    QFETCH(QPoint, at);
    QFETCH(int, created);
    QFETCH(int, tick);
    QFETCH(int, pitch);
    box->setGeometry(0, 0, 800, 300);
    ScriptedPlatformServices platform;
    RightClick(box, at);
    QCOMPARE(static_cast<int>(Notes().size()), created);
    QCOMPARE(platform.beeps, 1 - created);
    if (created) {
      const CObjectEventNote* note = Notes().front();
      QCOMPARE(note->tick, tick);
      QCOMPARE(note->endTick, tick + 120);
      QCOMPARE(note->note, pitch);
      QCOMPARE(note->velocity, 100);
      QCOMPARE(note->selected, 1);
      QVERIFY(box->hasFocus() || !box->isActiveWindow());
      QCOMPARE(QColor(Grab().pixel(55, 25)), kBlack);
    }
  }

  void leftClickSelectsShiftAddsEmptyClears() {
    CObjectEventNote* first = AddNote(480, 960, 119);
    CObjectEventNote* second = AddNote(480, 960, 118);
    Press(box, QPoint(60, 5));
    Release(box, QPoint(60, 5));
    QCOMPARE(first->selected, 1);
    QCOMPARE(second->selected, 0);
    Press(box, QPoint(60, 15), Qt::ShiftModifier);
    Release(box, QPoint(60, 15));
    QCOMPARE(first->selected, 1);
    QCOMPARE(second->selected, 1);
    // The second press of a double click selects nothing.
    SendMouse(box, QEvent::MouseButtonDblClick, QPoint(200, 55), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(first->selected, 1);
    QCOMPARE(second->selected, 1);
    Press(box, QPoint(200, 55));
    Release(box, QPoint(200, 55));
    QCOMPARE(first->selected, 0);
    QCOMPARE(second->selected, 0);
    QCOMPARE(TheMatrixDragState().note, nullptr);
  }

  void bodyDragMovesSelectedNotes() {
    CObjectEventNote* note = AddNote(480, 960, 119);
    CObjectEventNote* other = AddNote(1440, 1560, 110, 1);
    Press(box, QPoint(60, 5), Qt::ShiftModifier);  // body: tick 600
    QCOMPARE(TheMatrixDragState().note, note);
    QCOMPARE(TheMatrixDragState().moving, 1);
    QCOMPARE(box->cursor().shape(), TheShellHandles().cursors[kCursorOpenHand].shape());
    DragTo(box, QPoint(65, 15));  // one row down, 60 ticks: pitch only
    QCOMPARE(note->note, 118);
    QCOMPARE(other->note, 109);
    QCOMPARE(note->tick, 480);
    DragTo(box, QPoint(75, 15));  // 120 ticks from the anchor: one grid step right
    QCOMPARE(note->tick, 600);
    QCOMPARE(note->endTick, 1080);
    QCOMPARE(other->tick, 1560);
    Release(box, QPoint(75, 15));
    QCOMPARE(TheMatrixDragState().moving, 0);
    QCOMPARE(TheMatrixDragState().note, nullptr);
    QCOMPARE(box->cursor().shape(), Qt::ArrowCursor);
    DragTo(box, QPoint(100, 25));  // the drag is over
    QCOMPARE(note->note, 118);
  }

  void tailDragResizesAndAFreeMoveEndsTheDrag() {
    CObjectEventNote* note = AddNote(480, 960, 119);
    Press(box, QPoint(87, 5));  // tick 924: the last 40 ticks
    QCOMPARE(TheMatrixDragState().resizing, 1);
    QCOMPARE(box->cursor().shape(), Qt::PointingHandCursor);
    DragTo(box, QPoint(95, 5));  // tick 1020 >= 960 + 60
    QCOMPARE(note->endTick, 1080);
    // The button came up outside the box: the next move without it ends the drag.
    MoveFree(box, QPoint(120, 5));
    QCOMPARE(TheMatrixDragState().resizing, 0);
    QCOMPARE(box->cursor().shape(), Qt::ArrowCursor);
    DragTo(box, QPoint(140, 5));
    QCOMPARE(note->endTick, 1080);
  }

  void deleteRemovesSelectedNotesAndForgetsTheDrag() {
    AddNote(480, 960, 119, 1);
    CObjectEventNote* kept = AddNote(480, 960, 100);
    Press(box, QPoint(60, 5));
    QVERIFY(TheMatrixDragState().note != nullptr);
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(static_cast<int>(Notes().size()), 1);
    QCOMPARE(Notes().front(), kept);
    QCOMPARE(TheMatrixDragState().note, nullptr);
    QCOMPARE(TheMatrixDragState().moving, 0);
    // A move with the button still held touches nothing.
    DragTo(box, QPoint(60, 25));
    QCOMPARE(kept->note, 100);
    // Nothing selected: nothing changes.
    TheSong().SetModified(0);
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(static_cast<int>(Notes().size()), 1);
    QCOMPARE(TheSong().GetModified(), 0);
  }

  void timerInvalidatesOnlyTheCursorStrips() {
    TheEngine().positionTick.store(480);  // x 50
    Remake(40);
    QCOMPARE(view.cursorStrip.left, 49);
    QCOMPARE(view.cursorStrip.right, 52);
    QTest::qWait(10);
    PaintRecorder recorder;
    box->installEventFilter(&recorder);
    box->TimerTick();  // the strip (48, 0)-(52, 300) replaces the one made at creation
    QCOMPARE(view.cursorStrip.left, 48);
    QCOMPARE(view.cursorStrip.right, 52);
    TheEngine().positionTick.store(960);  // x 90
    box->TimerTick();
    QCOMPARE(view.cursorStrip.left, 88);
    QCOMPARE(view.cursorStrip.right, 92);
    QApplication::processEvents();
    QVERIFY(recorder.count >= 1);
    QCOMPARE(recorder.painted.boundingRect(), QRect(48, 0, 44, 300));
    box->removeEventFilter(&recorder);
  }

  void timerPagesOnlyWhilePlayingInsideTheSequence_data() {
    QTest::addColumn<int>("playing");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("follow");
    // The box is 400 wide: tick 4800 is x 410.
    QTest::newRow("playing past the edge") << 1 << 4800 << 1 << 1;
    QTest::newRow("playing past the edge, not following") << 1 << 4800 << 0 << 0;
    QTest::newRow("stopped past the edge") << 0 << 4800 << 0 << 1;
    QTest::newRow("playing past the sequence's end") << 1 << 3840 + 4800 << 0 << 1;
    QTest::newRow("playing inside the view") << 1 << 960 << 0 << 1;
  }

  void timerPagesOnlyWhilePlayingInsideTheSequence() {
    QFETCH(int, playing);
    QFETCH(int, position);
    QFETCH(int, pages);
    QFETCH(int, follow);
    TheViewOptions().followPlayback = follow;
    sequence->endTick = 1920 * 4;
    int requests = 0;
    connect(box, &MatrixBox::PageRightRequested, this, [&requests] { ++requests; });
    TheEngine().positionTick.store(static_cast<uint32_t>(position));
    TheEngine().playing.store(playing);
    box->TimerTick();
    TheEngine().playing.store(0);
    TheViewOptions().followPlayback = 1;
    QCOMPARE(requests, pages);
    if (pages) {
      QCOMPARE(view.cursorStrip.left, 0);
      QCOMPARE(view.cursorStrip.right, 400);
      QCOMPARE(view.cursorStrip.bottom, 300);
    }
  }
};

QTEST_MAIN(MatrixBoxTest)
#include "matrix_box_test.moc"
