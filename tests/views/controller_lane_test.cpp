// The matrix editor's controller lanes: adding, choosing and removing lanes (kept in the song),
// the layout under the velocity lane, what a lane draws where, and its gestures: freehand, a
// line with Shift, a span chosen with Ctrl then moved, scaled with Alt, thinned and deleted,
// each one undo step, with the value under the pointer in the tip.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/controller_lane_edits.h"
#include "model/events.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/shell_handles.h"
#include "views/editors/controller_lane.h"
#include "views/editors/controller_lane_panel.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"
#include "views/editors/value_tip.h"
#include "views/editors/velocity_lane.h"

namespace {

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers keys) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, keys);
  QApplication::sendEvent(target, &event);
}
// A press, moves through the points, and the release at the last.
void Gesture(QWidget* target, const QList<QPoint>& points, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  SendMouse(target, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, keys);
  for (int i = 1; i < points.size(); ++i) SendMouse(target, QEvent::MouseMove, points[i], Qt::LeftButton, keys);
  SendMouse(target, QEvent::MouseButtonRelease, points.back(), Qt::NoButton, keys);
}

using Points = std::vector<LanePoint>;
const LaneChoice kModulation{LaneKind::Controller, 1};

}  // namespace

class ControllerLaneTest : public QObject {
  Q_OBJECT
  std::unique_ptr<CMidiEngine> engine;
  std::unique_ptr<MatrixEditor> editor;
  CSequence* sequence = nullptr;

  ControllerLanePanel* Panel() { return editor->ControllerLanes(); }
  ControllerLane* Lane(int i = 0) { return Panel()->Lane(i); }
  Points Modulation() { return LanePoints(sequence, kModulation, -1); }
  QImage LaneImage() { return Lane()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  void Open() {
    auto view = std::make_unique<MatrixView>();
    view->sequence = sequence;
    editor = std::make_unique<MatrixEditor>(std::move(view), WindowContext{TheSong(), *engine, TheSettings(), TheShellHandles()});
    editor->resize(800, 600);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
  }

private slots:
  void initTestCase() {
    LoadShellResources(TheShellHandles());
    engine = std::make_unique<CMidiEngine>(&TheSettings(), std::make_unique<RecordingMidiPorts>(),
                                           std::make_unique<ManualTimerService>());
    engine->Init(&TheSong());
  }
  void cleanupTestCase() {
    TheSong().Clear();
    engine->Shutdown();
  }

  // A sequence of two bars on track 0 with one selected note (key 64) and no controllers.
  void init() {
    CSong& song = TheSong();
    song.Reset();
    SequenceHeader header;
    header.track = 0;
    header.endTick = 3840;
    sequence = song.AddSequence(header);
    CObjectEventNote* note = song.AddNote(sequence);
    note->tick = 0;
    note->endTick = 480;
    note->note = 64;
    note->selected = 1;
    song.controllerLanes = {kModulation};
    Open();
  }
  void cleanup() {
    editor.reset();
    TheSong().Clear();
  }

  // The song's lanes open with the editor, under the velocity lane and on its time axis; the
  // grid gives up their height.
  void lanesOpenUnderTheVelocityLane() {
    QCOMPARE(Panel()->LaneCount(), 1);
    const QRect velocity = editor->Velocities()->geometry();
    const QRect lane = Lane()->geometry().translated(Panel()->pos());
    QCOMPARE(lane.left(), velocity.left());
    QCOMPARE(lane.width(), velocity.width());
    QCOMPARE(lane.top(), velocity.bottom() + 3);  // the two borders between
    QCOMPARE(editor->Box()->height(), 600 - 51 - 60 - 60 - 2);
    QCOMPARE(Lane()->TickToX(480), editor->Box()->TickToX(480));
    QCOMPARE(Lane()->XToTick(editor->Box()->TickToX(960)), 960);
    QCOMPARE(Panel()->Chooser(0)->currentText(), QStringLiteral("1 - Modulation"));
    // The velocity lane stays above the panel.
    QVERIFY(editor->childAt(velocity.center()) == editor->Velocities());
  }

  void lanesAreAddedChosenAndRemovedAndKeptInTheSong() {
    QTest::mouseClick(Panel()->AddButton(), Qt::LeftButton);
    QCOMPARE(Panel()->LaneCount(), 2);
    QCOMPARE(editor->Box()->height(), 600 - 51 - 60 - 120 - 2);
    QComboBox* chooser = Panel()->Chooser(1);
    QCOMPARE(chooser->count(), 132);
    QCOMPARE(chooser->itemText(0), QStringLiteral("Pitch bend"));
    QCOMPARE(chooser->itemText(1), QStringLiteral("Pression canal"));
    QCOMPARE(chooser->itemText(2), QStringLiteral("Pression touche"));
    QCOMPARE(chooser->itemText(3), QStringLiteral("Programme"));
    QCOMPARE(chooser->itemText(4 + 7), QStringLiteral("7 - Volume"));
    Panel()->ChooseLane(1, {LaneKind::PitchBend, 0});
    QCOMPARE(TheSong().controllerLanes, (std::vector<LaneChoice>{kModulation, {LaneKind::PitchBend, 0}}));
    for (int i = 0; i < 2; ++i) QTest::mouseClick(Panel()->AddButton(), Qt::LeftButton);
    QCOMPARE(Panel()->LaneCount(), 4);
    QVERIFY(!Panel()->AddButton()->isEnabled());
    QTest::mouseClick(Panel()->RemoveButton(0), Qt::LeftButton);
    QCOMPARE(Panel()->LaneCount(), 3);
    QCOMPARE(TheSong().controllerLanes.front(), (LaneChoice{LaneKind::PitchBend, 0}));
    QVERIFY(Panel()->AddButton()->isEnabled());
    // The choice is no edit of the notes: no undo step.
    QCOMPARE(TheSong().history.StepCount(), size_t{0});
    // A new editor shows the song's lanes.
    editor.reset();
    Open();
    QCOMPARE(Panel()->LaneCount(), 3);
    QCOMPARE(Lane()->Choice(), (LaneChoice{LaneKind::PitchBend, 0}));
  }

  // A freehand drag writes the values under the pointer on the lane's step, one undo step.
  void freehandDrawsUnderThePointer() {
    const int step = ControllerLane::DrawStep(TheSong());
    QCOMPARE(step, 30);
    const int x0 = Lane()->TickToX(0), x1 = Lane()->TickToX(480);
    const int yHigh = Lane()->ValueToY(100), yLow = Lane()->ValueToY(20);
    Gesture(Lane(), {{x0, yHigh}, {x1, yHigh}, {x1 + 20, yLow}});
    const Points drawn = Modulation();
    QVERIFY(drawn.size() > 16);
    QCOMPARE(drawn.front().tick, 0);
    QCOMPARE(drawn.front().value, Lane()->YToValue(yHigh));
    QCOMPARE(drawn.back().value, Lane()->YToValue(yLow));
    QCOMPARE(TheValueTip().Text(), QString::number(Lane()->YToValue(yLow)));
    for (size_t i = 1; i < drawn.size(); ++i) QVERIFY(drawn[i].tick > drawn[i - 1].tick);
    QCOMPARE(TheSong().history.StepCount(), size_t{1});
    QCOMPARE(TheSong().history.Undo(TheSong()), 1);
    QVERIFY(Modulation().empty());
  }

  // With Shift nothing is written until the release, then a straight line from press to release.
  void shiftDrawsALineAtTheRelease() {
    const QPoint from(Lane()->TickToX(0), Lane()->ValueToY(0)), to(Lane()->TickToX(960), Lane()->ValueToY(127));
    SendMouse(Lane(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::ShiftModifier);
    SendMouse(Lane(), QEvent::MouseMove, to, Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(Modulation().empty());
    SendMouse(Lane(), QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::ShiftModifier);
    const Points line = Modulation();
    QCOMPARE(line.size(), size_t{960 / 30 + 1});
    QCOMPARE(line.front(), (LanePoint{0, 0}));
    QCOMPARE(line.back(), (LanePoint{960, 127}));
    QCOMPARE(line[16], (LanePoint{480, 64}));
    QCOMPARE(TheSong().history.StepCount(), size_t{1});
  }

  // What is painted: a stalk from the bottom to the value at the event's x, red inside the
  // chosen span on its light background.
  void stalksAreDrawnAtTheirTicksAndValues() {
    DrawLaneLine(TheSong(), sequence, kModulation, -1, {480, 100}, {480, 100}, 30);
    DrawLaneLine(TheSong(), sequence, kModulation, -1, {960, 40}, {960, 40}, 30);
    Lane()->update();
    QImage image = LaneImage();
    const int x = Lane()->TickToX(480), bottom = Lane()->height() - 1;
    QCOMPARE(image.pixelColor(x, Lane()->ValueToY(100) + 3), QColor(0, 0, 160));
    QCOMPARE(image.pixelColor(x, bottom), QColor(0, 0, 160));
    QCOMPARE(image.pixelColor(x, Lane()->ValueToY(100) - 5), QColor(Qt::white));
    QCOMPARE(image.pixelColor(x + 5, bottom), QColor(Qt::white));
    Lane()->ChooseSpan(900, 1000);
    image = LaneImage();
    const int x2 = Lane()->TickToX(960);
    QCOMPARE(image.pixelColor(x2, bottom), QColor(200, 0, 0));
    QCOMPARE(image.pixelColor(x2 + 2, 2), QColor(210, 225, 255));
    QCOMPARE(image.pixelColor(x, bottom), QColor(0, 0, 160));
    // A key pressure lane without a selected note says so and draws no stalk.
    for (CObjectEvent* e = sequence->firstEvent; e; e = e->next)
      if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = 0;
    Panel()->ChooseLane(0, {LaneKind::KeyPressure, 0});
    image = LaneImage();
    int ink = 0;
    for (int px = 4; px < 150; ++px) ink += image.pixelColor(px, Lane()->height() / 2) != QColor(Qt::white);
    QVERIFY(ink > 0);
  }

  // Ctrl chooses a span; a drag inside it moves its events; Alt scales at the release; T thins
  // and Delete removes. Each edit is one step.
  void aChosenSpanIsMovedScaledThinnedAndDeleted() {
    DrawLaneLine(TheSong(), sequence, kModulation, -1, {0, 60}, {480, 60}, 30);  // 17 events at 60
    DrawLaneLine(TheSong(), sequence, kModulation, -1, {960, 10}, {960, 10}, 30);
    TheSong().history.Clear();
    const int y = Lane()->height() / 2;
    Gesture(Lane(), {{Lane()->TickToX(0), y}, {Lane()->TickToX(500), y}}, Qt::ControlModifier);
    QVERIFY(Lane()->SpanChosen());
    QCOMPARE(Lane()->SpanFirst(), 0);
    QCOMPARE(Lane()->SpanLast(), Lane()->XToTick(Lane()->TickToX(500)));
    QCOMPARE(TheSong().history.StepCount(), size_t{0});

    // Up by 20 values' worth, no move in time.
    const int x = Lane()->TickToX(240);
    Gesture(Lane(), {{x, Lane()->ValueToY(60)}, {x, Lane()->ValueToY(80)}});
    const int raised = 60 + Lane()->YToValue(Lane()->ValueToY(80)) - Lane()->YToValue(Lane()->ValueToY(60));
    for (const LanePoint& p : Modulation()) QCOMPARE(p.value, p.tick <= 480 ? raised : 10);
    QCOMPARE(TheSong().history.StepCount(), size_t{1});

    // Alt: up half the lane's height is 150 %, written at the release only.
    SendMouse(Lane(), QEvent::MouseButtonPress, {x, y}, Qt::LeftButton, Qt::AltModifier);
    SendMouse(Lane(), QEvent::MouseMove, {x, y - Lane()->height() / 2}, Qt::LeftButton, Qt::AltModifier);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("150 %"));
    QCOMPARE(Modulation().front().value, raised);
    SendMouse(Lane(), QEvent::MouseButtonRelease, {x, y - Lane()->height() / 2}, Qt::NoButton, Qt::AltModifier);
    QCOMPARE(Modulation().front().value, std::min(127, (raised * 150 + 50) / 100));
    QCOMPARE(TheSong().history.StepCount(), size_t{2});

    // T: equal values between the ends go.
    QTest::keyClick(Lane(), Qt::Key_T);
    QCOMPARE(Modulation().size(), size_t{3});
    QCOMPARE(TheSong().history.StepCount(), size_t{3});
    QTest::keyClick(Lane(), Qt::Key_Delete);
    QCOMPARE(Modulation(), (Points{{960, 10}}));
    QCOMPARE(TheSong().history.StepCount(), size_t{4});
    for (int i = 0; i < 4; ++i) QCOMPARE(TheSong().history.Undo(TheSong()), 1);
    QCOMPARE(Modulation().size(), size_t{18});
    for (const LanePoint& p : Modulation()) QCOMPARE(p.value, p.tick <= 480 ? 60 : 10);
  }

  // A drag in a span moves it in time too, kept inside the sequence.
  void aSpanMovesInTimeWithinTheSequence() {
    DrawLaneLine(TheSong(), sequence, kModulation, -1, {480, 50}, {480, 50}, 30);
    Lane()->ChooseSpan(400, 500);
    const int y = Lane()->ValueToY(50);
    Gesture(Lane(), {{Lane()->TickToX(480), y}, {Lane()->TickToX(960), y}});
    QCOMPARE(Modulation(), (Points{{960, 50}}));
    QCOMPARE(Lane()->SpanFirst(), 880);
    // Right past the sequence's end (3840): refused, the events stay.
    Gesture(Lane(), {{Lane()->TickToX(960), y}, {Lane()->TickToX(5000), y}});
    QCOMPARE(Modulation(), (Points{{960, 50}}));
    QCOMPARE(Lane()->SpanFirst(), 880);
    // Left of tick 0 the pointer reads tick 0: the events go to the sequence's start.
    Gesture(Lane(), {{Lane()->TickToX(960), y}, {Lane()->TickToX(0) - 200, y}});
    QCOMPARE(Modulation(), (Points{{0, 50}}));
  }
};

QTEST_MAIN(ControllerLaneTest)
#include "controller_lane_test.moc"
