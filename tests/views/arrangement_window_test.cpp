// The arrangement window: where its children lie, the tool palette, the zoom and lane-height
// buttons, the scroll bars' ranges and steps, the refresh request, and opening, activating and
// closing it in a multiple-document client.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/frame_menu.h"
#include "shell/main_frame.h"
#include "ui/mdi_client.h"
#include "ui/shell_handles.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/track_column.h"

namespace {

// The window's background colour, also the face of the tool buttons that are not current.
const QColor kGray192(192, 192, 192);
const QColor kGray64(64, 64, 64);
const QColor kGreen(0, 200, 0);

ArrangementWindow* MakeWindow(QSize size) {
  auto record = std::make_unique<ArrangementView>();
  record->column = std::make_unique<TrackColumn>(AppWindowContext());
  auto* window = new ArrangementWindow(std::move(record), nullptr, AppWindowContext());
  window->resize(size);
  window->show();
  return window;
}

// A failed QVERIFY returns from this helper only. The calling test is marked as failed but goes on
// with its next line.
void ClickButton(ArrangementWindow* window, int id) {
  auto* button = qobject_cast<QPushButton*>(window->Child(id));
  QVERIFY(button != nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

class ArrangementWindowTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { LoadShellResources(TheShellHandles()); }

  void init() {
    TheSong().Reset();
    TheEngine().positionTick.store(0);
  }

  // Deleting a null pointer does nothing, so this also suits the tests that close their windows
  // through the client.
  void cleanup() {
    delete window;
    window = nullptr;
    TheSong().Clear();
  }

  void childrenLieAtTheirRectangles_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QRect>("expected");
    // Client area 1000 x 500; the marker line takes the top 14 pixels.
    QTest::newRow("marker line 197") << int(kChildMarkerRuler) << QRect(280, 0, 704, 14);
    QTest::newRow("track column 230") << int(kChildTrackColumn) << QRect(40, 39, 240, 461);
    QTest::newRow("editor box 198, inside its border") << int(kChildEditorBox) << QRect(281, 40, 702, 443);
    QTest::newRow("position bar 199") << int(kChildPositionBar) << QRect(280, 14, 704, 25);
    QTest::newRow("horizontal bar 200") << int(kChildHorizontalBar) << QRect(280, 484, 672, 16);
    QTest::newRow("zoom - 201") << int(kChildZoomOut) << QRect(952, 484, 16, 16);
    QTest::newRow("zoom + 202") << int(kChildZoomIn) << QRect(968, 484, 16, 16);
    QTest::newRow("vertical bar 210") << int(kChildVerticalBar) << QRect(984, 0, 16, 452);
    QTest::newRow("height - 211") << int(kChildLaneHeightDown) << QRect(984, 452, 16, 16);
    QTest::newRow("height + 212") << int(kChildLaneHeightUp) << QRect(984, 468, 16, 16);
  }
  void childrenLieAtTheirRectangles() {
    QFETCH(int, id);
    QFETCH(QRect, expected);
    window = MakeWindow(QSize(1000, 500));
    QWidget* child = window->Child(id);
    QVERIFY(child != nullptr);
    QCOMPARE(child->geometry(), expected);
    QVERIFY(child->isVisible());
  }

  void editorBorderAndBackground() {
    window = MakeWindow(QSize(1000, 500));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QImage image = window->grab().toImage();
    QCOMPARE(image.pixelColor(280, 100), QColor(Qt::black));
    QCOMPARE(image.pixelColor(982 + 1, 100), QColor(Qt::black));
    QCOMPARE(image.pixelColor(500, 39), QColor(Qt::black));
    QCOMPARE(image.pixelColor(500, 483), QColor(Qt::black));
    QCOMPARE(image.pixelColor(20, 300), kGray192);  // class background below the palette
  }

  void toolPaletteSelectsAndShowsTheTool() {
    window = MakeWindow(QSize(1000, 500));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->View().currentTool, int(kToolPointer));
    struct Click {
      QPoint at;
      int tool;  // expected current tool afterwards
    };
    // Buttons are 27 x 27 with the first at (5, 27), so button n covers x 5 to 31 and starts at y
    // 27 + 27 * n. The clicks are made in this order, and a miss must leave the tool chosen by the
    // click before.
    const Click clicks[] = {
        {{5, 27 + 27 * 2}, kToolGlue},     // top-left corner of button 2 belongs to it
        {{31, 161}, kToolRename},          // bottom-right pixel of button 4
        {{32, 40}, kToolRename},           // right edge is outside: nothing
        {{20, 162}, kToolRename},          // below the last button
        {{20, 27 + 27 + 26}, kToolScissors},
        {{20, 130}, kToolEraser},
        {{6, 28}, kToolPointer},
    };
    for (const Click& click : clicks) {
      QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, click.at);
      QCOMPARE(window->View().currentTool, click.tool);
    }
    // y 113 lies in button 3, rows 108 to 134, so the eraser is the current tool for the pixel
    // checks.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 27 + 27 * 3 + 5));
    const QImage image = window->grab().toImage();
    for (int tool = 0; tool < kArrangementToolCount; ++tool) {
      // Samples the button two pixels in from its corner. The current tool has a green face, the
      // others a gray one.
      const QColor face = image.pixelColor(5 + 2, 27 + 27 * tool + 2);
      QCOMPARE(face, tool == kToolEraser ? kGreen : kGray192);
    }
    QCOMPARE(image.pixelColor(3, 100), kGray64);   // the palette frame (3,25)-(35,165)
    QCOMPARE(image.pixelColor(34, 100), kGray64);
    QCOMPARE(image.pixelColor(20, 25), kGray64);
    QCOMPARE(image.pixelColor(20, 164), kGray64);
    QCOMPARE(image.pixelColor(35, 100), kGray192);
    QCOMPARE(image.pixelColor(20, 165), kGray192);
    QCOMPARE(window->EditorBox()->cursor().shape(), Qt::BitmapCursor);  // the eraser
  }

  void scrollBarsRangesAndSteps() {
    window = MakeWindow(QSize(1000, 314));  // editor box 702 x 257 below the marker line
    CSong& song = TheSong();
    QScrollBar* h = window->HorizontalBar();
    QScrollBar* v = window->VerticalBar();
    // Content 228480 * 10 / 480 + 50 = 4810 wide, 25 * 16 + 50 = 450 high.
    QCOMPARE(h->pageStep(), 702);
    QCOMPARE(h->maximum(), 4810 - 702);
    QVERIFY(h->isEnabled());
    QCOMPARE(v->pageStep(), 257);
    QCOMPARE(v->maximum(), 450 - 257);

    struct Step {
      QScrollBar* bar;
      QAbstractSlider::SliderAction action;
      int scrollX;
      int scrollY;
    };
    const Step steps[] = {
        {h, QAbstractSlider::SliderSingleStepAdd, -40, 0},
        {h, QAbstractSlider::SliderSingleStepAdd, -80, 0},
        {h, QAbstractSlider::SliderSingleStepSub, -40, 0},
        {h, QAbstractSlider::SliderSingleStepSub, 0, 0},
        {h, QAbstractSlider::SliderSingleStepSub, 0, 0},  // held at the start
        {h, QAbstractSlider::SliderPageStepAdd, -702, 0},
        {h, QAbstractSlider::SliderPageStepSub, 0, 0},
        {v, QAbstractSlider::SliderSingleStepAdd, 0, -10},
        // A page down may pass the last page the bar can show (193); the next step starts
        // from what the bar shows.
        {v, QAbstractSlider::SliderPageStepAdd, 0, -267},
        {v, QAbstractSlider::SliderSingleStepSub, 0, -183},
        {v, QAbstractSlider::SliderPageStepSub, 0, 0},
    };
    for (const Step& step : steps) {
      step.bar->triggerAction(step.action);
      QCOMPARE(song.GetScrollX(), step.scrollX);
      QCOMPARE(song.GetScrollY(), step.scrollY);
      const int shown = -(step.bar == h ? step.scrollX : step.scrollY);
      QCOMPARE(step.bar->value(), std::min(shown, step.bar->maximum()));
    }
    // Dragging the thumb follows its track position.
    h->setSliderDown(true);
    h->setSliderPosition(1234);
    h->setSliderDown(false);
    QCOMPARE(song.GetScrollX(), -1234);
    // The view may scroll up to the end of the range, past the last full page.
    h->setValue(h->maximum());
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(song.GetScrollX(), -(4810 - 702 + 40));
    QCOMPARE(h->value(), h->maximum());
  }

  void narrowContentDisablesTheBarAndScrollsBack() {
    window = MakeWindow(QSize(1000, 514));  // the editor box 457 high below the marker line
    CSong& song = TheSong();
    song.SetSongEnd(960);  // content 20 + 50 pixels wide
    song.SetScrollX(-200);
    song.SetScrollY(-30);
    SendRefresh(window);
    QCOMPARE(song.GetScrollX(), 0);
    QCOMPARE(song.GetScrollY(), 0);  // 450 high fits in 457
    QVERIFY(!window->HorizontalBar()->isEnabled());
    QVERIFY(!window->VerticalBar()->isEnabled());
    QVERIFY(window->HorizontalBar()->isVisible());

    song.SetSongEnd(228480);
    window->Refresh();
    QVERIFY(window->HorizontalBar()->isEnabled());
    QCOMPARE(window->HorizontalBar()->maximum(), 4810 - 702);
  }

  void farSongEndStillScrolls() {
    TheSong().SetSongEnd(200'000'000);  // 25 x this does not fit 32 bits
    TheSong().ChangeZoom(25);
    window = MakeWindow(QSize(1000, 500));
    QVERIFY(window->HorizontalBar()->isEnabled());
    // The product is 5 billion, so it is worked out in 64 bits. Only the result, 10,416,014
    // pixels, is small enough for the bar's int.
    QCOMPARE(window->HorizontalBar()->maximum(), int(int64_t{200'000'000} * 25 / 480 + 50 - 702));
  }

  void zoomButtonsScaleTheScroll_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("scrollX");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("newZoom");
    QTest::addColumn<int>("newScrollX");
    QTest::newRow("+ from 10") << 10 << -400 << int(kChildZoomIn) << 11 << -440;
    QTest::newRow("- from 10") << 10 << -400 << int(kChildZoomOut) << 9 << -360;
    // -100 * 2 / 3 is -66.7, and the fraction is dropped towards zero.
    QTest::newRow("- from 3") << 3 << -100 << int(kChildZoomOut) << 2 << -66;
    // At the limits 1 and 25 the zoom does not change, and then the scroll must not be scaled
    // either.
    QTest::newRow("+ at 25 stays") << 25 << -400 << int(kChildZoomIn) << 25 << -400;
    QTest::newRow("- at 1 stays") << 1 << -400 << int(kChildZoomOut) << 1 << -400;
  }
  void zoomButtonsScaleTheScroll() {
    QFETCH(int, zoom);
    QFETCH(int, scrollX);
    QFETCH(int, button);
    QFETCH(int, newZoom);
    QFETCH(int, newScrollX);
    CSong& song = TheSong();
    // At zoom 1 the content is 4000 + 50 pixels wide, so the offset of -400 remains within the
    // range even there.
    song.SetSongEnd(480 * 4000);  // wide enough to scroll at every zoom
    window = MakeWindow(QSize(1000, 500));
    // Keyboard focus exists only in an active window, and the last check of this test needs it.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Puts the focus somewhere else first, so that the final check proves the click handed it to
    // the editor box.
    window->Child(kChildPositionBar)->setFocus();
    song.ChangeZoom(zoom - song.GetZoom());
    song.SetScrollX(scrollX);
    // The song was changed directly, without the window knowing, so the bars have to be brought
    // into line before the click.
    window->UpdateScrollBars();
    ClickButton(window, button);
    QCOMPARE(song.GetZoom(), newZoom);
    QCOMPARE(song.GetScrollX(), newScrollX);
    QCOMPARE(window->HorizontalBar()->value(), -newScrollX);
    QCOMPARE(window->HorizontalBar()->maximum(), 480 * 4000 * newZoom / 480 + 50 - 702);
    QVERIFY(window->EditorBox()->hasFocus());
  }

  void laneHeightButtonsScaleTheScroll() {
    CSong& song = TheSong();
    window = MakeWindow(QSize(1000, 314));  // the editor box 257 high below the marker line
    song.SetScrollY(-100);
    window->UpdateScrollBars();
    ClickButton(window, kChildLaneHeightUp);
    QCOMPARE(song.GetTrackHeight(), 30);
    QCOMPARE(song.GetScrollY(), -120);
    QCOMPARE(window->VerticalBar()->maximum(), 30 * 16 + 50 - 257);
    ClickButton(window, kChildLaneHeightDown);
    ClickButton(window, kChildLaneHeightDown);
    QCOMPARE(song.GetTrackHeight(), 20);
    QCOMPARE(song.GetScrollY(), -80);
    ClickButton(window, kChildLaneHeightDown);
    QCOMPARE(song.GetTrackHeight(), 20);
    QCOMPARE(song.GetScrollY(), -80);
    song.ChangeTrackHeight(100);
    ClickButton(window, kChildLaneHeightUp);
    QCOMPARE(song.GetTrackHeight(), 100);
  }

  // Opened in a frame's client: one window at most, the view commands follow its activation,
  // and closing it keeps the numbers stored by sequences in step with the client.
  void opensOnceFollowsActivationAndClosesCleanly() {
    // The real frame: it grays and enables the view commands on the client's activations.
    MainFrame frame;
    const FrameMenu& menu = frame.Menu();
    QMdiArea* client = frame.Client();
    frame.resize(1200, 800);
    ShellHandles& handles = TheShellHandles();
    frame.show();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));

    ArrangementWindow* opened = OpenArrangementWindow(client, AppWindowContext());
    QVERIFY(opened != nullptr);
    QCOMPARE(handles.arrangementWindow.data(), opened);
    QCOMPARE(opened->objectName(), QStringLiteral("ArrangementWndClass"));
    QCOMPARE(opened->windowTitle(), QStringLiteral("Arrangement"));
    QCOMPARE(OpenArrangementWindow(client, AppWindowContext()), opened);
    QCOMPARE(client->subWindowList().size(), 1);
    QCOMPARE(MdiChildId(opened), kFirstMdiChildId);
    QVERIFY(QTest::qWaitFor([&] { return menu.Command(kCommandShowGrid)->isEnabled(); }, 1000));
    QVERIFY(menu.Command(kCommandWhiteBackground)->isEnabled());
    QVERIFY(opened->EditorBox()->hasFocus());

    auto* other = new QWidget;
    other->setWindowTitle(QStringLiteral("autre"));
    QMdiSubWindow* otherChild = AddMdiChild(client, other);
    client->setActiveSubWindow(otherChild);
    QVERIFY(!menu.Command(kCommandShowGrid)->isEnabled());
    QVERIFY(!menu.Command(kCommandWhiteBackground)->isEnabled());
    QCOMPARE(OpenArrangementWindow(client, AppWindowContext()), opened);  // activates it again
    QVERIFY(menu.Command(kCommandShowGrid)->isEnabled());
    QCOMPARE(client->activeSubWindow()->widget(), opened);

    // A sequence whose editor is the second child: it becomes the first when the arrangement closes.
    SequenceHeader header;
    header.endTick = 1920;
    CSequence* sequence = TheSong().AddSequence(header);
    sequence->matrixWindowId = MdiChildId(other);
    QCOMPARE(sequence->matrixWindowId, kFirstMdiChildId + 1);
    QCOMPARE(CloseMdiChild(opened), 1);
    QVERIFY(handles.arrangementWindow.isNull());
    QCOMPARE(sequence->matrixWindowId, kFirstMdiChildId);
    QCOMPARE(MdiChildId(other), kFirstMdiChildId);

    // The view settings live in the song: a new window shows the same view.
    TheSong().ChangeZoom(5);
    ArrangementWindow* again = OpenArrangementWindow(client, AppWindowContext());
    QVERIFY(again != nullptr);
    QCOMPARE(TheSong().GetZoom(), 15);
    QCOMPARE(client->subWindowList().size(), 2);
    CloseMdiChild(again);
    CloseMdiChild(other);
  }

  // Opening it again (after an import or a reset that kept it open) shows the song as it now is.
  void openingAgainShowsTheChangedSong() {
    MainFrame frame;
    frame.resize(1200, 800);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    TheSong().SetSongEnd(1920);  // one bar fits
    ArrangementWindow* opened = OpenArrangementWindow(frame.Client(), AppWindowContext());
    QVERIFY(opened != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(opened->EditorBox()));
    QVERIFY(!opened->HorizontalBar()->isEnabled());

    struct PaintCounter : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
      }
    } counter;
    QCoreApplication::processEvents();
    opened->EditorBox()->installEventFilter(&counter);
    TheSong().SetSongEnd(228480);  // what an import of a long file leaves
    QCOMPARE(OpenArrangementWindow(frame.Client(), AppWindowContext()), opened);
    QVERIFY(opened->HorizontalBar()->isEnabled());
    QCOMPARE(opened->HorizontalBar()->maximum(), 4810 - opened->EditorBox()->width());
    QVERIFY(QTest::qWaitFor([&] { return counter.paints > 0; }, 1000));
    opened->EditorBox()->removeEventFilter(&counter);
    CloseMdiChild(opened);
  }

private:
  // Used by the tests that build the window alone; null in the tests that open it in a frame.
  ArrangementWindow* window = nullptr;
};

// Creates the QApplication the widgets need and runs the slots. The moc file included below
// supplies the meta-object of the class defined in this .cpp.
QTEST_MAIN(ArrangementWindowTest)
#include "arrangement_window_test.moc"
