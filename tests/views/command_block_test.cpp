// The command block driving a real engine on a manual clock: texts, pictures, the transport
// buttons and switches, the tempo and signature fields, and closing and reopening the window.
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "files/smf_import.h"
#include "model/song.h"
#include "resources/command_block_pictures.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "ui/mdi_client.h"
#include "ui/shell_handles.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"
#include "tests/views/text_ink.h"

namespace {

// Points in the window's own coordinates. The buttons and switches lie inside the lit pieces'
// destinations listed in picturesHaveTheirSizesAndDifferWhereLit: play's piece covers x 130 to 168
// and y 56 to 87, so (150, 72) is well inside it. If the panel layout moves, these points and that
// table have to move together.
const QPoint kPlay(150, 72);
const QPoint kStop(108, 72);
const QPoint kGoToStart(26, 72);
const QPoint kRecord(230, 72);
const QPoint kForward(190, 72);
const QPoint kRewind(67, 72);
const QPoint kLoop(230, 11);
const QPoint kClick(230, 31);
const QPoint kTempo(125, 32);
// Both signature points lie within the one text "4/4", checked at x 150 to 179: left of the slash
// opens the numerator, right of it the denominator.
const QPoint kNumerator(152, 32);
const QPoint kDenominator(170, 32);

// Builds the event by hand so that a press, its moves and its release can be sent separately and
// the state checked in between. A move names no button of its own; the held button travels in the
// separate state argument, which is already empty on a release.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& point, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(point), QPointF(target->mapToGlobal(point)),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  // sendEvent returns after the window has handled the event, so a test can check the block's
  // state on the next line without waiting.
  QApplication::sendEvent(target, &event);
}

void Press(QWidget* w, const QPoint& p) { SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton); }
void Drag(QWidget* w, const QPoint& p) { SendMouse(w, QEvent::MouseMove, p, Qt::LeftButton); }
void Release(QWidget* w, const QPoint& p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton); }
void Click(QWidget* w, const QPoint& p) {
  Press(w, p);
  Release(w, p);
}
// The order a double-click arrives in: press, release, double-click, release.
void DoubleClick(QWidget* w, const QPoint& p) {
  // The first press and release arrive as an ordinary click. On Stop this means that playback has
  // already ended when the double-click event comes.
  Click(w, p);
  SendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton);
  Release(w, p);
}

// The block keeps its texts in plain char buffers; this turns them into strings QCOMPARE can
// compare and print.
QString Text(const char* text) { return QString::fromLatin1(text); }

// A format 0 file at 96 ticks per quarter: one note from tick 0 to tick 1536 (four 4/4 bars).
QByteArray FourBarFile() {
  // The track length 13 is the sum of 4 bytes for note on, 5 for note off with its two-byte delta,
  // and 4 for the end of track; change it along with the events. The delta decodes as 0x0C * 128 +
  // 0 = 1536, which is 16 quarters of 96 ticks. The char casts are needed where char is signed,
  // since values above 0x7F would be narrowing in the braces.
  const char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                        'M', 'T', 'r', 'k', 0, 0, 0, 13,
                        0x00, char(0x90), 60, 100,
                        char(0x8C), 0x00, char(0x80), 60, 0,  // delta 1536 = 0x8C 0x00
                        0x00, char(0xFF), 0x2F, 0x00};
  // The size is passed because the data contains zero bytes; without it the array would end after
  // "MThd".
  return QByteArray(bytes, sizeof(bytes));
}

// Both sides are brought to one format first, so a window grab and a stored picture compare by
// their colours whatever format each came in. Images of different sizes are unequal.
bool SameImage(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// A window standing in for one that honours the refresh request: it counts them.
struct Counting : QWidget {
  int refreshes = 0;
  // The event is counted and then still passed on, so the widget shows, paints and closes like any
  // other.
  bool event(QEvent* event) override {
    if (event->type() == kRefreshEvent) ++refreshes;
    return QWidget::event(event);
  }
};

}  // namespace

// The engine, the frame and the client are built once and shared by all the tests, while the song
// and the block are reached through global accessors. Tests therefore leave traces in each other's
// state, and init() restores the starting point before each one.
class CommandBlockTest : public QObject {
  Q_OBJECT

  ManualTimerService* clock = nullptr;
  // Owns the timer service and the ports once they are moved in; clock and recordingPorts are
  // plain pointers to those two objects and are valid no longer than the engine keeps them.
  std::unique_ptr<CMidiEngine> engine;
  std::unique_ptr<QMainWindow> frame;
  QMdiArea* client = nullptr;

  // Looked up afresh at each call, because several tests delete or close the window and open
  // another. The result is null while no command block is open.
  CommandBlockWindow* Window() { return qobject_cast<CommandBlockWindow*>(TheShellHandles().commandBlock.data()); }
  CCommandBlock& Block() { return TheCommandBlock(); }
  RecordingMidiPorts* recordingPorts = nullptr;

  // A failed QVERIFY in here leaves this helper alone, not the calling test, which then runs on to
  // its own checks. With enter false the text stays uncommitted in the open field.
  void TypeInto(QLineEdit* edit, const QString& text, bool enter) {
    QVERIFY(edit != nullptr);
    QVERIFY(edit->isVisible());
    QTest::keyClicks(edit, text);
    if (enter) QTest::keyClick(edit, Qt::Key_Return);
  }

private slots:
  void initTestCase() {
    auto timers = std::make_unique<ManualTimerService>();
    // The plain pointer has to be taken before the service is moved into the engine below;
    // afterwards the local unique_ptr is empty. The same goes for the ports.
    clock = timers.get();
    auto ports = std::make_unique<RecordingMidiPorts>(clock);
    recordingPorts = ports.get();
    engine = std::make_unique<CMidiEngine>(&TheSettings(), std::move(ports), std::move(timers));
    TheSong().Reset();
    engine->Init(&TheSong());
    // Set before any window is opened, since the window's poll reads the play position and the
    // lamps from this engine.
    Block().engine = engine.get();

    frame = std::make_unique<QMainWindow>();
    frame->setObjectName(QStringLiteral("WindowsAppQuorla"));
    client = new MdiClient(frame.get());
    frame->setCentralWidget(client);
    frame->setGeometry(40, 30, 900, 700);
    TheShellHandles().frame = frame.get();
    TheShellHandles().mdiClient = client;
    frame->show();
    // Later tests compare positions with the frame's outer rectangle, so the frame has to be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
  }

  // The order matters: the window goes first, because its timer polls the block's engine, then the
  // block lets go of the engine, and only after that is the engine shut down. The frame goes last,
  // as it may own the window.
  void cleanupTestCase() {
    if (Window() != nullptr) delete Window();
    Block().engine = nullptr;
    engine->Stop();
    engine->Shutdown();
    frame.reset();
  }

  // The engine stops before the song under it is reset. The poll at the end brings texts and lamps
  // up to date at once, so a test doesn't start with what the previous one left on the display.
  void init() {
    engine->Stop();
    TheSong().Reset();
    engine->SetPosition(0);
    if (Window() == nullptr) QCOMPARE(OpenCommandBlock(frame.get(), AppWindowContext()), 1);
    QVERIFY(Window() != nullptr);
    Window()->Poll();
  }

  // Qt Test calls this after a failed test too, so playback doesn't run on into the next one.
  void cleanup() { engine->Stop(); }

  // Opening returns 1 when a window is made and 0 when one is already there, in which case the
  // existing window stays as it is.
  void opensOnceAtItsPlaceWithTheNewSongTexts() {
    delete Window();
    QVERIFY(TheShellHandles().commandBlock == nullptr);
    QCOMPARE(OpenCommandBlock(frame.get(), AppWindowContext()), 1);
    CommandBlockWindow* window = Window();
    QVERIFY(window != nullptr);
    QCOMPARE(OpenCommandBlock(frame.get(), AppWindowContext()), 0);
    QCOMPARE(Window(), window);

    QCOMPARE(window->objectName(), QStringLiteral("BlocCmdClass"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Bloc de Commande"));
    QCOMPARE(window->size(), QSize(255, 96));
    // It has a parent but is still a top-level window: owned by the frame, not embedded in it.
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget(), frame.get());
    const QRect owner = frame->frameGeometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. For an owner with top 0
    // and height 700, bottom() is 699 and the block's top comes to 700 - 250 = 450.
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(owner.left() + 300, owner.bottom() + 1 - 250));

    // After an import the multiple-document client owns it, placed from the client's rectangle.
    delete window;
    QCOMPARE(OpenCommandBlock(client, AppWindowContext()), 1);
    window = Window();
    QCOMPARE(window->parentWidget(), client);
    QVERIFY(window->isWindow());
    // The client is a child widget whose geometry is relative to the frame, so its corner is
    // mapped to the screen before it is compared with a top-level window.
    const QRect clientRect(client->mapToGlobal(QPoint(0, 0)), client->size());
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(clientRect.left() + 300, clientRect.bottom() + 1 - 250));
    QCOMPARE(OpenCommandBlock(nullptr, AppWindowContext()), 0);

    window->Poll();
    // Positions read bar.beat.tick, with bars and beats counted from 1 and ticks from 0, so tick 0
    // is 0001.01.000.
    QCOMPARE(Text(Block().playPositionText), QStringLiteral("0001.01.000"));
    QCOMPARE(Text(Block().startPositionText), QStringLiteral("0001.01.000"));
    QCOMPARE(Text(Block().endPositionText), QStringLiteral("0120.01.000"));
    QCOMPARE(Text(Block().tempoText), QStringLiteral("120"));
    QCOMPARE(Text(Block().signatureText), QStringLiteral("4/4"));

    // Green texts on the left and at the tempo, the yellow play position, nothing lit.
    const QImage shot = window->grab().toImage();
    const QColor green(111, 223, 0);
    const QColor yellow(220, 223, 0);
    const QColor display(12, 20, 10);
    QVERIFY(CountInk(shot, QRect(10, 2, 80, 18), green, display) > 0);
    QVERIFY(CountInk(shot, QRect(10, 25, 80, 17), green, display) > 0);
    QVERIFY(CountInk(shot, QRect(110, 25, 30, 15), green, display) > 0);
    QVERIFY(CountInk(shot, QRect(150, 25, 30, 15), green, display) > 0);
    QVERIFY(CountInk(shot, QRect(100, 4, 80, 20), yellow, display) > 0);
    // The play position must be drawn in yellow alone; green here would mean another text had
    // spilled into its area.
    QCOMPARE(CountInk(shot, QRect(100, 4, 80, 20), green, display), 0);
    const QImage panel = CommandBlockPicture(kCommandBlockPanelPicture);
    // Rows 50 to 95 hold the six transport buttons. Being equal to the bare panel there means that
    // no lit piece is drawn over any of them.
    QVERIFY(SameImage(shot.copy(0, 50, 255, 46), panel.copy(0, 50, 255, 46)));
  }

  void picturesHaveTheirSizesAndDifferWhereLit() {
    const QImage panel = CommandBlockPicture(kCommandBlockPanelPicture);
    const QImage lit = CommandBlockPicture(kCommandBlockLitPicture);
    QCOMPARE(panel.size(), QSize(255, 96));
    QCOMPARE(lit.size(), QSize(290, 35));
    // An id with no picture behind it gives a null image.
    QVERIFY(CommandBlockPicture(103).isNull());
    // Each lit piece shows something other than the control at rest.
    const struct { QRect source; QPoint destination; } pieces[] = {
        {QRect(1, 1, 39, 32), QPoint(7, 56)},    {QRect(42, 1, 39, 32), QPoint(48, 56)},
        {QRect(83, 1, 39, 32), QPoint(89, 56)},  {QRect(124, 1, 39, 32), QPoint(130, 56)},
        {QRect(165, 1, 39, 32), QPoint(171, 56)}, {QRect(206, 1, 39, 32), QPoint(212, 56)},
        {QRect(248, 0, 42, 16), QPoint(209, 3)}, {QRect(248, 19, 42, 16), QPoint(209, 23)},
    };
    for (const auto& piece : pieces) {
      // The area on the panel takes its size from the lit piece. With two different sizes
      // SameImage would be false for that reason alone and the check would prove nothing.
      QVERIFY2(!SameImage(lit.copy(piece.source), panel.copy(QRect(piece.destination, piece.source.size()))),
               qPrintable(QStringLiteral("piece at %1,%2").arg(piece.source.x()).arg(piece.source.y())));
    }
  }

  void endPositionFollowsAnImport() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("four.mid"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FourBarFile());
    // Closed before the import, so that the bytes are on disk when the importer opens the path.
    file.close();
    QCOMPARE(ImportMidiFile(TheSong(), path.toLocal8Bit().constData()), 1);
    Window()->Poll();
    // The note ends after four full bars, so the end is shown as the first tick of bar 5. The
    // file's 1536 ticks at 96 per quarter correspond to 7680 in the song, four bars of 1920.
    QCOMPARE(Text(Block().endPositionText), QStringLiteral("0005.01.000"));
    QCOMPARE(Text(Block().startPositionText), QStringLiteral("0001.01.000"));
  }

  // Play acts on the release, not on the press. While the button is held, the lamp follows the
  // pointer: y 40 is above the button, (140, 60) is back on it at another spot than the press.
  void playLightsWhileHeldAndStartsOnlyWhenReleasedOnIt() {
    CommandBlockWindow* window = Window();
    Press(window, kPlay);
    QCOMPARE(Block().playLit, 1);
    QCOMPARE(Block().pressedControl, int(kControlPlay));
    Drag(window, QPoint(150, 40));
    QCOMPARE(Block().playLit, 0);
    Drag(window, QPoint(140, 60));
    QCOMPARE(Block().playLit, 1);
    Drag(window, QPoint(150, 40));
    Release(window, QPoint(150, 40));
    QCOMPARE(engine->playing.load(), 0);
    QCOMPARE(Block().playLit, 0);
    QCOMPARE(Block().pressedControl, int(kControlNone));

    // Released on the button: playback starts and the display follows the clock.
    Click(window, kPlay);
    QCOMPARE(engine->playing.load(), 1);
    QCOMPARE(Block().playLit, 1);
    const QImage shot = window->grab().toImage();
    // Compares the window with the lit picture itself: the piece at (124, 1) must appear at (130,
    // 56), where play sits on the panel.
    QVERIFY(SameImage(shot.copy(130, 56, 39, 32), Block().litPicture.copy(124, 1, 39, 32)));
    clock->Advance(Milliseconds(1000));  // 960 ticks at 120 BPM
    // The window's own 40 ms timer brings the new position in.
    QCOMPARE(window->findChild<QTimer*>()->interval(), 40);
    QTRY_VERIFY_WITH_TIMEOUT(Text(Block().playPositionText) != QStringLiteral("0001.01.000"), 1000);
    QVERIFY(engine->positionTick.load() >= 900);
    char expected[32] = {};
    TheSong().FormatPosition(static_cast<int>(engine->positionTick.load()), expected);
    QCOMPARE(Text(Block().playPositionText), Text(expected));
    // 960 ticks is half of a 1920-tick bar, so the display must have moved but still be in bar 1.
    QVERIFY(Text(Block().playPositionText).startsWith(QStringLiteral("0001.0")));
    QVERIFY(Text(Block().playPositionText) != QStringLiteral("0001.01.000"));

    // Stop leaves the position where it was and unlights play; the stop button itself goes dark.
    const uint32_t at = engine->positionTick.load();
    Press(window, kStop);
    QCOMPARE(Block().stopLit, 1);
    Release(window, kStop);
    QCOMPARE(engine->playing.load(), 0);
    QCOMPARE(Block().playLit, 0);
    QCOMPARE(Block().stopLit, 0);
    QCOMPARE(engine->positionTick.load(), at);
  }

  // The 40 ms poll makes play, record and click follow the engine and the song, but not while
  // the musician holds one of them down: the press stays visible until the release.
  void heldLampsSurviveThePollUntilReleased_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("control");
    QTest::newRow("play") << kPlay << int(kControlPlay);
    QTest::newRow("record") << kRecord << int(kControlRecord);
    QTest::newRow("click") << kClick << int(kControlClick);
  }
  void heldLampsSurviveThePollUntilReleased() {
    QFETCH(QPoint, at);
    QFETCH(int, control);
    CommandBlockWindow* window = Window();
    // Points at the block's own flag, so each *lit below reads the lamp's current state.
    const int32_t* lit = Block().LitFlag(control);
    QVERIFY(lit != nullptr);
    Press(window, at);
    window->Poll();
    QCOMPARE(*lit, 1);
    // Two pixels across and one down stays on the same control, so the lamp has to remain lit.
    Drag(window, at + QPoint(2, 1));
    window->Poll();
    QCOMPARE(*lit, 1);
    // Released away from it: nothing starts, and the poll shows the engine's state again.
    Drag(window, QPoint(100, 90));
    // (100, 90) is below the buttons, which end at y 87, so this release counts for no control.
    Release(window, QPoint(100, 90));
    QCOMPARE(engine->playing.load(), 0);
    QCOMPARE(TheSong().GetMetronomeOn(), 0);
    window->Poll();
    QCOMPARE(*lit, 0);
  }

  // Double-click on Stop and Escape both silence every channel, playing or not.
  void panicGesturesSilenceEveryChannel() {
    CommandBlockWindow* window = Window();
    // Counts pitch bends set to the centre, used here as the sign that the channels were silenced.
    // The low nibble of the status is the channel and is masked off; the two data bytes follow
    // above it. For channel 4, 0x4000E3 & 0xF0 is 0xE0 and 0x4000E3 >> 8 is 0x4000, which is low
    // byte 0 and high byte 0x40.
    auto centredBends = [&] {
      int count = 0;
      for (const SentMessage& m : recordingPorts->Sent())
        count += (m.message & 0xF0) == 0xE0 && m.message >> 8 == 0x4000;
      return count;
    };
    QCOMPARE(engine->Play(RecordMode::kPlayOnly), 1);
    // Forgets whatever starting playback sent, so that the count covers the double-click alone.
    recordingPorts->ClearSent();
    DoubleClick(window, kStop);
    // One per channel. The total includes the plain click that opens the double-click sequence, so
    // that click must not send a second round.
    QCOMPARE(centredBends(), 16);
    QCOMPARE(Block().editedField, int(kFieldNone));
    recordingPorts->ClearSent();
    // The engine is stopped by now, so this covers Escape with nothing playing.
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(centredBends(), 16);
  }

  void recordStartsATakeAndTheLampFollowsTheEngine() {
    CommandBlockWindow* window = Window();
    Click(window, kRecord);
    QCOMPARE(engine->recording.load(), 1);
    QCOMPARE(Block().recordLit, 1);
    // Stopped behind the window's back, so the lamps can only learn of it from the poll.
    engine->Stop();
    window->Poll();
    QCOMPARE(Block().recordLit, 0);
    QCOMPARE(Block().playLit, 0);
  }

  void forwardAndRewindStepBarsOnlyWhileStopped() {
    CommandBlockWindow* window = Window();
    // With 1920 ticks to a 4/4 bar, forward goes to the next bar line, a full bar on when already
    // at one. Rewind goes to the start of the current bar, or from a bar line to the one before
    // (2000 to 1920, 1920 to 0), and stays at 0.
    const struct { QPoint button; uint32_t from; uint32_t to; } steps[] = {
        {kForward, 0, 1920},   {kForward, 1919, 1920}, {kForward, 1920, 3840},
        {kRewind, 2000, 1920}, {kRewind, 1920, 0},     {kRewind, 0, 0},
    };
    for (const auto& step : steps) {
      engine->SetPosition(static_cast<int32_t>(step.from));
      Click(window, step.button);
      QCOMPARE(engine->positionTick.load(), step.to);
      // These two lamps show only the press; after the release both are dark.
      QCOMPARE(Block().forwardLit + Block().rewindLit, 0);
    }
    window->Poll();
    QCOMPARE(Text(Block().playPositionText), QStringLiteral("0001.01.000"));

    engine->SetPosition(1000);
    Click(window, kPlay);
    QCOMPARE(engine->playing.load(), 1);
    Click(window, kForward);
    // The manual clock is not advanced here, so the position is still exactly 1000 unless the
    // button moved it.
    QCOMPARE(engine->positionTick.load(), 1000u);
    Click(window, kRewind);
    QCOMPARE(engine->positionTick.load(), 1000u);
    QCOMPARE(engine->playing.load(), 1);
  }

  void goToStartStopsRewindsAndScrollsTheArrangementBack() {
    ArrangementWindow* arrangement = OpenArrangementWindow(client, AppWindowContext());
    QVERIFY(arrangement != nullptr);
    // Position and scroll are both moved away from zero first, otherwise the checks after the
    // click would hold without it doing anything.
    TheSong().SetScrollX(-400);
    engine->SetPosition(5000);
    CommandBlockWindow* window = Window();
    Click(window, kPlay);
    clock->Advance(Milliseconds(200));
    window->Poll();
    QCOMPARE(Block().playLit, 1);

    Click(window, kGoToStart);
    QCOMPARE(engine->playing.load(), 0);
    QCOMPARE(engine->positionTick.load(), 0u);
    QCOMPARE(TheSong().GetScrollX(), 0);
    QCOMPARE(Block().playLit, 0);
    QCOMPARE(Block().goToStartLit, 0);
    window->Poll();
    QCOMPARE(Text(Block().playPositionText), QStringLiteral("0001.01.000"));
    // Closed again so that the tests after this one run without an arrangement window.
    CloseMdiChild(arrangement);
  }

  void switchesToggleTheSongAndStayLitWhenOn() {
    CommandBlockWindow* window = Window();
    // The switch changes over on the release over it. This is why the press that is dragged away
    // further down leaves the option as it was.
    Click(window, kLoop);
    QCOMPARE(TheSong().GetTransportOption(), 1);
    QCOMPARE(Block().loopLit, 1);
    // Dragged out, a switch that is on stays lit, and a release outside changes nothing.
    Press(window, kLoop);
    Drag(window, QPoint(100, 90));
    QCOMPARE(Block().loopLit, 1);
    Release(window, QPoint(100, 90));
    QCOMPARE(TheSong().GetTransportOption(), 1);
    Click(window, kLoop);
    QCOMPARE(TheSong().GetTransportOption(), 0);
    QCOMPARE(Block().loopLit, 0);
    // A switch that is off goes dark again when the pointer leaves it.
    Press(window, kLoop);
    QCOMPARE(Block().loopLit, 1);
    Drag(window, QPoint(100, 90));
    QCOMPARE(Block().loopLit, 0);
    Release(window, QPoint(100, 90));

    Click(window, kClick);
    QCOMPARE(TheSong().GetMetronomeOn(), 1);
    QCOMPARE(Block().clickLit, 1);
    // The click lamp follows the song when something else switches it.
    TheSong().SetMetronomeOn(0);
    window->Poll();
    QCOMPARE(Block().clickLit, 0);
  }

  void tempoFieldClampsAndCommitsOnEnter_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("songTempo");
    QTest::addColumn<QString>("shown");
    // Rows give the play position, the typed text, the resulting tempo and the text shown. Values
    // are held between 30 and 250, and the display pads to three characters, so 30 appears as "
    // 30".
    QTest::newRow("300 is kept at the song's highest tempo") << 0 << "300" << 250 << "250";
    QTest::newRow("10 becomes 30") << 0 << "10" << 30 << " 30";
    QTest::newRow("nothing typed becomes 30") << 0 << "" << 30 << " 30";
    QTest::newRow("at the play position") << 1920 << "90" << 90 << " 90";
  }

  void tempoFieldClampsAndCommitsOnEnter() {
    QFETCH(int, position);
    QFETCH(QString, typed);
    QFETCH(int, songTempo);
    QFETCH(QString, shown);
    engine->SetPosition(position);
    CommandBlockWindow* window = Window();
    DoubleClick(window, kTempo);
    QLineEdit* edit = window->FieldEdit(kFieldTempo);
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->text(), QStringLiteral("120"));
    // The field opens with its whole text selected, so typing replaces the old value: "90" gives
    // 90, not 12090.
    QCOMPARE(edit->selectedText(), QStringLiteral("120"));
    // Typing an empty text sends no keys and would leave 120 in place, so the selected text is
    // deleted first.
    if (typed.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    TypeInto(edit, typed, true);
    QVERIFY(!edit->isVisible());
    QCOMPARE(TheSong().GetTempoAt(position), songTempo);
    // The tempo applies from the play position on: with position 1920, tick 1919 still has 120. At
    // position 0 there is no earlier tick, so the same tick is checked again.
    QCOMPARE(TheSong().GetTempoAt(position > 0 ? position - 1 : 0), position > 0 ? 120 : songTempo);
    // The engine holds a tempo of its own, which has to change with the song's even while stopped.
    QCOMPARE(engine->tempo.load(), songTempo);
    window->Poll();
    QCOMPARE(Text(Block().tempoText), shown);
  }

  void tempoFieldTakesDigitsOnlyAndIsDroppedOnFocusLoss() {
    CommandBlockWindow* window = Window();
    // The owner keeps the keyboard while the block is open (once the pending activations are in).
    QCoreApplication::processEvents();
    QTRY_VERIFY(frame->isActiveWindow());
    DoubleClick(window, kTempo);
    QLineEdit* edit = window->FieldEdit(kFieldTempo);
    TypeInto(edit, QStringLiteral("9x9"), false);
    QCOMPARE(edit->text(), QStringLiteral("99"));
    // The field must really have the keyboard before it can lose it; activating the frame too
    // early would not exercise the focus loss.
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    // The user clicks into the frame: the field loses the focus and goes away uncommitted.
    frame->activateWindow();
    QTRY_VERIFY(!edit->isVisible());
    QCOMPARE(TheSong().GetTempoAt(0), 120);
    QCOMPARE(engine->tempo.load(), 120);
    // A dropped edit must not mark the song as changed.
    QCOMPARE(TheSong().GetModified(), 0);
  }

  void signatureFieldsMapToPowersOfTwo_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("power");
    QTest::addColumn<QString>("shown");
    // A denominator is rounded up to the next power of two and held between 2 and 16: 6 gives 8, 9
    // gives 16, 32 is cut to 16 and 1 raised to 2. The power column is the exponent the song
    // stores, so 8 is 3.
    QTest::newRow("denominator 6 gives 8") << int(kFieldDenominator) << "6" << 4 << 3 << "4/8";
    QTest::newRow("denominator 3 gives 4") << int(kFieldDenominator) << "3" << 4 << 2 << "4/4";
    QTest::newRow("denominator 32 gives 16") << int(kFieldDenominator) << "32" << 4 << 4 << "4/16";
    QTest::newRow("denominator 1 gives 2") << int(kFieldDenominator) << "1" << 4 << 1 << "4/2";
    QTest::newRow("denominator 4 stays 4") << int(kFieldDenominator) << "4" << 4 << 2 << "4/4";
    QTest::newRow("denominator 8 stays 8") << int(kFieldDenominator) << "8" << 4 << 3 << "4/8";
    QTest::newRow("denominator 9 gives 16") << int(kFieldDenominator) << "9" << 4 << 4 << "4/16";
    QTest::newRow("numerator 3") << int(kFieldNumerator) << "3" << 3 << 2 << "3/4";
    // Numerators are held between 1 and 16 but otherwise kept as typed.
    QTest::newRow("numerator 20 gives 16") << int(kFieldNumerator) << "20" << 16 << 2 << "16/4";
    QTest::newRow("numerator 0 gives 1") << int(kFieldNumerator) << "0" << 1 << 2 << "1/4";
  }

  void signatureFieldsMapToPowersOfTwo() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(int, numerator);
    QFETCH(int, power);
    QFETCH(QString, shown);
    CommandBlockWindow* window = Window();
    DoubleClick(window, field == kFieldNumerator ? kNumerator : kDenominator);
    QLineEdit* edit = window->FieldEdit(field);
    QCOMPARE(edit->text(), QStringLiteral("4"));  // 4/4: numerator 4, denominator 2^2
    TypeInto(edit, typed, true);
    QVERIFY(!edit->isVisible());
    uint8_t signature[4] = {};
    // The first byte is the numerator and the second the denominator's exponent, as in a MIDI
    // file's time signature event.
    TheSong().GetTimeSignatureAt(0, signature);
    QCOMPARE(int(signature[0]), numerator);
    QCOMPARE(int(signature[1]), power);
    QCOMPARE(int(engine->signature[0].load()), numerator);
    QCOMPARE(int(engine->signature[1].load()), power);
    window->Poll();
    QCOMPARE(Text(Block().signatureText), shown);
  }

  // Typed in the middle of a bar, the new signature is moved back to that bar's first tick.
  // Position 2000 lies in bar 2, so the change lands on 1920 and tick 1919 keeps 4/4.
  void signatureEditStartsAtTheBarOfThePlayPosition() {
    engine->SetPosition(2000);  // inside bar 2
    CommandBlockWindow* window = Window();
    DoubleClick(window, kNumerator);
    TypeInto(window->FieldEdit(kFieldNumerator), QStringLiteral("3"), true);
    uint8_t before[4] = {};
    uint8_t after[4] = {};
    TheSong().GetTimeSignatureAt(1919, before);
    TheSong().GetTimeSignatureAt(1920, after);
    QCOMPARE(int(before[0]), 4);
    QCOMPARE(int(after[0]), 3);
    // Bar 3 now starts one 3/4 bar after bar 2.
    QCOMPARE(TheSong().NextBarTick(2000), 1920 + 1440);
  }

  void positionTextsFollowASignatureEditAtTheSameTicks() {
    TheSong().params.startPosition = 1920;
    engine->SetPosition(3840);
    CommandBlockWindow* window = Window();
    window->Poll();
    QCOMPARE(Text(Block().startPositionText), QStringLiteral("0002.01.000"));
    QCOMPARE(Text(Block().playPositionText), QStringLiteral("0003.01.000"));
    QCOMPARE(Text(Block().endPositionText), QStringLiteral("0120.01.000"));
    // 3/4 from bar 1 on, set in the song directly: no tick changes, every text does.
    const uint8_t threeFour[4] = {3, 2, 24, 8};
    QCOMPARE(TheSong().SetTimeSignature(0, threeFour), 1);
    const QImage before = window->grab().toImage();
    // A poll that compared nothing but ticks would find no difference and leave the old texts
    // standing.
    window->Poll();
    // The same ticks divided by 1440: 1920 is one bar and 480 ticks, so bar 2 beat 2; 3840 is two
    // bars and 960 ticks, so bar 3 beat 3. The end, tick 119 * 1920 = 228480, is 158 bars and 960
    // ticks, so bar 159 beat 3.
    QCOMPARE(Text(Block().startPositionText), QStringLiteral("0002.02.000"));
    QCOMPARE(Text(Block().playPositionText), QStringLiteral("0003.03.000"));
    QCOMPARE(Text(Block().endPositionText), QStringLiteral("0159.03.000"));
    QVERIFY(window->grab().toImage() != before);
  }

  void signatureEditRefreshesTheOpenMatrixEditors() {
    // Stand-ins for matrix editors: children of the client that count the refresh requests.
    auto* linked = new Counting;
    auto* other = new Counting;
    AddMdiChild(client, linked);
    AddMdiChild(client, other);
    SequenceHeader header;
    header.endTick = 1920;
    CSequence* shown = TheSong().AddSequence(header);
    CSequence* hidden = TheSong().AddSequence(header);
    QVERIFY(shown != nullptr && hidden != nullptr);
    shown->matrixWindowId = MdiChildId(linked);
    QVERIFY(shown->matrixWindowId >= kFirstMdiChildId);

    CommandBlockWindow* window = Window();
    DoubleClick(window, kTempo);
    TypeInto(window->FieldEdit(kFieldTempo), QStringLiteral("100"), true);
    // A tempo edit leaves the bar lines alone, and the matrix editors are not asked to refresh;
    // the signature edit that follows does ask.
    QCOMPARE(linked->refreshes, 0);
    DoubleClick(window, kDenominator);
    TypeInto(window->FieldEdit(kFieldDenominator), QStringLiteral("8"), true);
    QCOMPARE(linked->refreshes, 1);
    QCOMPARE(other->refreshes, 0);
    // Unlinked before the window closes, so the sequence doesn't keep the id of a window that is
    // gone.
    shown->matrixWindowId = 0;
    CloseMdiChild(linked);
    CloseMdiChild(other);
  }

  void tempoAndSignatureEditsRefreshTheTempoEditor() {
    Counting editor;
    TheShellHandles().tempoEditor = &editor;
    CommandBlockWindow* window = Window();
    DoubleClick(window, kTempo);
    TypeInto(window->FieldEdit(kFieldTempo), QStringLiteral("100"), true);
    QCOMPARE(editor.refreshes, 1);
    DoubleClick(window, kNumerator);
    TypeInto(window->FieldEdit(kFieldNumerator), QStringLiteral("3"), true);
    QCOMPARE(editor.refreshes, 2);
    // The editor lives on this function's stack, so the handle is cleared while it still exists.
    TheShellHandles().tempoEditor = nullptr;
  }

  void onlyTheTempoFieldOpensWhilePlayingAndPlaybackFollowsIt() {
    CommandBlockWindow* window = Window();
    Click(window, kPlay);
    QCOMPARE(engine->playing.load(), 1);
    DoubleClick(window, kNumerator);
    DoubleClick(window, kDenominator);
    // A double-click on either signature field is ignored during playback; the tempo field below
    // does open.
    for (int field = 0; field < kFieldCount; ++field) QVERIFY(!window->FieldEdit(field)->isVisible());
    clock->Advance(Milliseconds(1000));  // two quarter notes at 120
    // The manual clock stands still while the new tempo is typed, so this is also the tick at
    // which the edit takes effect.
    const int32_t tick = static_cast<int32_t>(engine->positionTick.load());
    DoubleClick(window, kTempo);
    TypeInto(window->FieldEdit(kFieldTempo), QStringLiteral("60"), true);
    QCOMPARE(TheSong().GetTempoAt(tick), 60);
    clock->Advance(Milliseconds(1000));  // one quarter note at 60
    // One second at 60 is one quarter, 480 ticks, with a tolerance of 12. At the old tempo it
    // would have been 960, far outside it.
    QVERIFY(std::abs(static_cast<int32_t>(engine->positionTick.load()) - (tick + 480)) <= 12);
    engine->Stop();
    // Beside the fields nothing opens either.
    DoubleClick(window, QPoint(60, 10));
    for (int field = 0; field < kFieldCount; ++field) QVERIFY(!window->FieldEdit(field)->isVisible());
    QCOMPARE(Block().editedField, int(kFieldNone));
  }

  void closedAndReopenedItShowsTheSameTextsAtOnce() {
    engine->SetPosition(4000);
    CommandBlockWindow* window = Window();
    DoubleClick(window, kTempo);
    TypeInto(window->FieldEdit(kFieldTempo), QStringLiteral("140"), true);
    window->Poll();
    const QImage before = window->grab().toImage();
    const QString position = Text(Block().playPositionText);
    // 4000 is two bars of 1920 and 160 ticks more, hence bar 3, beat 1, tick 160.
    QCOMPARE(position, QStringLiteral("0003.01.160"));

    QVERIFY(window->close());
    // Closing only schedules the window's deletion. The pending deletion is carried out here, so
    // that the handle and the released picture can be checked at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(TheShellHandles().commandBlock == nullptr);
    QVERIFY(Block().panelPicture.isNull());

    QCOMPARE(OpenCommandBlock(frame.get(), AppWindowContext()), 1);
    // Before any poll the texts are those the closed window showed.
    QCOMPARE(Text(Block().playPositionText), position);
    QCOMPARE(Text(Block().tempoText), QStringLiteral("140"));
    // The pictures were released with the old window, so an equal image shows that they were
    // loaded again as well as the texts being kept.
    QVERIFY(SameImage(Window()->grab().toImage(), before));
  }
};

// Supplies a main with the application object that widgets need. The moc output is included after
// the class because Q_OBJECT is used in a .cpp file here.
QTEST_MAIN(CommandBlockTest)
#include "command_block_test.moc"
