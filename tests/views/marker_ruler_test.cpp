// The arrangement's marker line: markers drawn on the position bar's time axis, added with M
// or a double-click, renamed, dragged by quarters, deleted, the pointer sent to the previous or
// next one, and the locators set from two; each edit one undo step.
#include <QLineEdit>
#include <QMouseEvent>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/marker_list.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/scripted_platform_services.h"
#include "views/arrangement/marker_ruler.h"
#include "views/arrangement/position_bar.h"

namespace {

// Delivers the event synchronously, so its effect can be checked on return. As in Qt's own events,
// a move names no button and `held` tells which are down; a release therefore passes NoButton as
// held.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held,
               Qt::KeyboardModifiers keys = Qt::NoModifier) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, keys);
  QApplication::sendEvent(target, &event);
}

// Member order matters: the song and engine take a pointer to settings, so settings comes first.
// The parent widget is declared after them and is thus destroyed before them, deleting the ruler
// and bar while the song and engine they refer to still exist.
struct Harness {
  Settings settings = [] {
    Settings s;
    SetDefaultSettings(s);
    return s;
  }();
  // No modal window may block a test: the rename dialog is answered by the script.
  ScriptedPlatformServices platform;
  CSong song{&settings};
  // The engine owns the recording ports and the manual timer it is given here.
  CMidiEngine engine{&settings, std::make_unique<RecordingMidiPorts>(), std::make_unique<ManualTimerService>()};
  QWidget parent;
  MarkerRulerBox* ruler = nullptr;
  ArrangementPositionBar* bar = nullptr;

  // The song is reset before the engine receives it. Ruler and bar get the same left edge and
  // width, so their x coordinates can be compared directly.
  Harness() {
    song.Reset();
    engine.Init(&song);
    parent.resize(800, 60);
    ruler = new MarkerRulerBox(&parent, &parent, song, engine);
    ruler->setGeometry(0, 0, 800, MarkerRulerBox::kHeight);
    bar = new ArrangementPositionBar(&parent, WindowContext{song, engine, settings, TheShellHandles()});
    bar->setGeometry(0, 14, 800, 25);
    parent.show();
  }
  // Runs before any member is destroyed, so the engine stops while its song is still there.
  ~Harness() { engine.Shutdown(); }
  // Client x to widget coordinates (inside the one-pixel frame).
  QPoint At(int x) const { return QPoint(x, 5) + ruler->contentsRect().topLeft(); }
  QImage Image() const { return ruler->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  std::vector<int> Ticks() const {
    std::vector<int> ticks;
    for (const MarkerEntry& m : ListMarkers(song)) ticks.push_back(m.tick);
    return ticks;
  }
};

}  // namespace

// Each test builds its own Harness, so markers, history and pointer position start fresh without
// init() or cleanup().
class MarkerRulerTest : public QObject {
  Q_OBJECT

private slots:
  void markersAreDrawnOnThePositionBarsAxis() {
    Harness h;
    AddMarker(h.song, 1920, "Refrain");
    h.ruler->update();
    QCOMPARE(h.ruler->TickToX(1920), h.bar->TickToX(1920));
    const int x = h.ruler->TickToX(1920) + 1;  // one pixel of frame
    QImage image = h.Image();
    // Green is a marker that is not chosen. Three pixels to the left the background must show, so
    // nothing is drawn on that side at this height.
    QCOMPARE(image.pixelColor(x, 8), QColor(0, 110, 0));
    QCOMPARE(image.pixelColor(x - 3, 8), QColor(224, 224, 224));
    // The name is written right of its flag.
    int ink = 0;
    for (int px = x + 6; px < x + 50; ++px)
      for (int py = 1; py < 13; ++py) ink += qGray(image.pixel(px, py)) < 160;
    QVERIFY(ink > 10);
    // x counts the frame, as the grabbed image does. At() adds the frame itself, so one is taken
    // off.
    SendMouse(h.ruler, QEvent::MouseButtonPress, h.At(x - 1), Qt::LeftButton);
    SendMouse(h.ruler, QEvent::MouseButtonRelease, h.At(x - 1), Qt::NoButton);
    QVERIFY(h.ruler->Chosen() != nullptr);
    QCOMPARE(h.Image().pixelColor(x, 8), QColor(200, 0, 0));
    QCOMPARE(h.song.history.StepCount(), size_t{0});  // choosing is no edit
  }

  void addedAtThePointerOrByDoubleClick() {
    Harness h;
    h.engine.positionTick = 960;
    h.parent.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.parent));
    h.ruler->setFocus();
    // The key is sent to the parent while the ruler has the focus, and the marker lands at the
    // engine's pointer, 960.
    QTest::keyClick(&h.parent, Qt::Key_M);
    QCOMPARE(h.Ticks(), (std::vector<int>{960}));
    QCOMPARE(ListMarkers(h.song)[0].name, std::string("Marqueur 1"));
    const int x = h.ruler->TickToX(9600);  // clear of the first marker's name
    QTest::mouseDClick(h.ruler, Qt::LeftButton, {}, h.At(x));
    // The expected tick is converted back from the pixel, since a pixel can cover several ticks
    // and need not give 9600 again.
    QCOMPARE(h.Ticks(), (std::vector<int>{960, h.ruler->XToTick(x)}));
    QCOMPARE(h.song.history.StepCount(), size_t{2});
    QCOMPARE(h.song.history.Undo(h.song), 1);
    QCOMPARE(h.Ticks(), (std::vector<int>{960}));
  }

  void renamedDraggedAndDeleted() {
    Harness h;
    ScriptedPlatformServices& platform = h.platform;
    AddMarker(h.song, 480, "A");
    h.song.history.Clear();
    const int x = h.ruler->TickToX(480);
    // The answer is queued before the double-click because the dialog opens while that event is
    // being handled.
    platform.AnswerModal([](QDialog& dialog) {
      dialog.findChild<QLineEdit*>(QStringLiteral("MarkerName"))->setText(QStringLiteral("Pont é"));
      return int(QDialog::Accepted);
    });
    // A double-click on an existing marker renames it; on an empty spot, as in the test before, it
    // adds one.
    QTest::mouseDClick(h.ruler, Qt::LeftButton, {}, h.At(x));
    // The typed é is stored as the single Windows-1252 byte E9.
    QCOMPARE(ListMarkers(h.song)[0].name, std::string("Pont \xE9"));
    QCOMPARE(h.song.history.StepCount(), size_t{1});
    // Cancelled: nothing changes.
    platform.AnswerModal([](QDialog&) { return int(QDialog::Rejected); });
    // The marker is still chosen from the double-click. A cancelled dialog returns 0 and records
    // no step.
    QCOMPARE(h.ruler->RenameChosen(), 0);
    QCOMPARE(h.song.history.StepCount(), size_t{1});

    // Dragged by quarters: 2.6 quarters' worth of pixels lands on the second quarter.
    const int quarter = h.ruler->TickToX(480) - h.ruler->TickToX(0);
    SendMouse(h.ruler, QEvent::MouseButtonPress, h.At(x), Qt::LeftButton);
    SendMouse(h.ruler, QEvent::MouseMove, h.At(x + quarter), Qt::LeftButton);
    // The distance is cut to whole quarters, not rounded: 2.6 becomes 2, so 480 + 2 * 480 = 1440,
    // where rounding would give 1920. Both moves and the release together make one undo step.
    SendMouse(h.ruler, QEvent::MouseMove, h.At(x + quarter * 26 / 10), Qt::LeftButton);
    SendMouse(h.ruler, QEvent::MouseButtonRelease, h.At(x + quarter * 26 / 10), Qt::NoButton);
    QCOMPARE(h.Ticks(), (std::vector<int>{1440}));
    QCOMPARE(h.song.history.StepCount(), size_t{2});
    h.ruler->setFocus();
    QTest::keyClick(h.ruler, Qt::Key_Delete);
    QVERIFY(h.Ticks().empty());
    QCOMPARE(h.song.history.StepCount(), size_t{3});
  }

  void pointerJumpsAndLocatorsFromTwoMarkers() {
    Harness h;
    for (int tick : {480, 1920, 3840}) AddMarker(h.song, tick, "m");
    // The pointer lies between the second and third markers, so the first jump back goes to 1920.
    h.engine.positionTick = 2000;
    QCOMPARE(h.ruler->JumpToPrevious(), 1);
    QCOMPARE(int(h.engine.positionTick.load()), 1920);
    // The search is strictly before the pointer; otherwise it would stay on the marker at 1920.
    QCOMPARE(h.ruler->JumpToPrevious(), 1);
    QCOMPARE(int(h.engine.positionTick.load()), 480);
    // With no marker before 480 the call returns 0 and the pointer stays, as the next jump to 1920
    // confirms.
    QCOMPARE(h.ruler->JumpToPrevious(), 0);
    QCOMPARE(h.ruler->JumpToNext(), 1);
    QCOMPARE(int(h.engine.positionTick.load()), 1920);

    // Choose the last, Shift+click the first: the locators span them, one step.
    const int last = h.ruler->TickToX(3840), first = h.ruler->TickToX(480);
    SendMouse(h.ruler, QEvent::MouseButtonPress, h.At(last), Qt::LeftButton);
    SendMouse(h.ruler, QEvent::MouseButtonRelease, h.At(last), Qt::NoButton);
    // The press alone sets the locators. The later marker was chosen first, yet the start is 480
    // and the end 3840, so the two are put in order.
    SendMouse(h.ruler, QEvent::MouseButtonPress, h.At(first), Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(h.song.GetLocatorStart(), 480);
    QCOMPARE(h.song.GetLocatorEnd(), 3840);
    // Neither the jumps nor the choosing click is recorded; both locators together count as one
    // step.
    QCOMPARE(h.song.history.StepCount(), size_t{1});
  }
};

QTEST_MAIN(MarkerRulerTest)
#include "marker_ruler_test.moc"
