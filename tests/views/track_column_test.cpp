/*
 * Drives a TrackColumn with mouse clicks, keys and timer runs, then checks the song's state and
 * the pixels the column paints. Tests that need a column build a fresh Harness, which joins a
 * song, an engine on recording ports and a parent widget that counts refresh events. Clicks are
 * given in client coordinates, and grabbed images use the same ones, so one set of numbers serves
 * both. Sounding notes, the play position and solo changes made directly in the song or engine
 * reach the column through TimerTick, which the tests call by hand before looking.
 */
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QtTest>
#include <memory>

#include "dialogs/instrument_dialog.h"
#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "model/track_names.h"
#include "resources/level_meter_picture.h"
#include "resources/mute_button_picture.h"
#include "resources/solo_button_picture.h"
#include "ui/commands.h"
#include "ui/scripted_platform_services.h"
#include "views/arrangement/track_column.h"
#include "tests/views/text_ink.h"

namespace {

// Stands in for the arrangement window: counts the refresh requests it receives.
class ParentWindow : public QWidget {
public:
  int refreshes = 0;

protected:
  bool event(QEvent* event) override {
    // The request is counted and consumed here; other events take QWidget's normal course.
    if (event->type() == kRefreshEvent) {
      ++refreshes;
      return true;
    }
    return QWidget::event(event);
  }
};

// Records the rectangles painted in a widget.
class PaintRecorder : public QObject {
public:
  QList<QRect> painted;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // rect() is in widget coordinates, border included, so a reader has to subtract ClientOrigin
    // before comparing it with client positions.
    if (event->type() == QEvent::Paint) painted.append(static_cast<QPaintEvent*>(event)->rect());
    // Returning false lets the paint go on to the widget, so the recorder only watches.
    return false;
  }
};

// A song, an engine on recording ports, and a column laid out as the arrangement does it.
struct Harness {
  // Filled by a lambda because the song and the engine take its address in the initialisers below.
  // Members are built in the order they are declared, so the defaults are in place by then.
  Settings settings = [] {
    Settings s;
    SetDefaultSettings(s);
    return s;
  }();
  CSong song{&settings};
  // The engine's initialiser wraps this pointer in a unique_ptr and so takes ownership. It is kept
  // raw only to read what was sent and must not be deleted here; it also has to stay declared
  // before engine.
  RecordingMidiPorts* ports = new RecordingMidiPorts();
  CMidiEngine engine{&settings, std::unique_ptr<MidiPortFactory>(ports), std::make_unique<ManualTimerService>()};
  ParentWindow parent;
  // Declared last, so it is destroyed first, while the parent, engine, song and settings still
  // exist.
  TrackColumn column{WindowContext{song, engine, settings, TheShellHandles()}};

  explicit Harness(int laneHeight = 25) {
    song.Reset();
    // ChangeTrackHeight takes a difference, not a height: from a height of 20, a wanted 25 passes
    // 5.
    song.ChangeTrackHeight(laneHeight - song.GetTrackHeight());
    engine.Init(&song);
    parent.resize(400, 600);
    column.Create(&parent);
    // The column fills the parent's height below y 25. Sixteen lanes of 25 take 400 rows and
    // sixteen of 32 take 512, so both leave room under the last lane for the checks made there.
    window()->setGeometry(40, 25, 240, 575);
    parent.show();
  }
  TrackColumnBox* window() const { return column.window.data(); }
  // Client coordinates (inside the border) to widget coordinates.
  QPoint At(int x, int y) const { return window()->ClientOrigin() + QPoint(x, y); }
  void Click(int x, int y) { QTest::mouseClick(window(), Qt::LeftButton, {}, At(x, y)); }
  // Grabbing the contents rectangle puts client (0, 0) at the image's (0, 0). The format matches
  // MuteState and MeterRow because QImage treats images of different formats as unequal.
  QImage Client() const { return window()->grab(window()->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32); }
  // Track 16 is allowed: it gives the row where the sixteen lanes end. Unscrolled at height 25,
  // track 3 starts at 75 and track 16 at 400.
  int LaneTop(int track) const { return song.GetScrollY() + song.GetTrackHeight() * track; }
};

// Drops the top byte so that only red, green and blue are compared; the expected side must come
// from Rgb, which drops it too.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b) & 0xFFFFFF; }

// The states are stacked in one picture, and y is the top row of the wanted one.
QImage MuteState(int y) {
  return MuteButtonPicture().copy(0, y, kMuteButtonSize, kMuteButtonSize).convertToFormat(QImage::Format_RGB32);
}
// Each level has its own row of the picture: with rows 8 high, level 3 starts at y 24.
QImage MeterRow(int level) {
  return LevelMeterPicture()
      .copy(kLevelMeterBarColumnX, level * kLevelMeterHeight, kLevelMeterWidth, kLevelMeterHeight)
      .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// QtTest runs each test slot on its own, once for each row when a slot of the same name ending in
// _data supplies rows. As the song lives in the Harness, changes made to it in one run do not
// reach the next.
class TrackColumnTest : public QObject {
  Q_OBJECT

private slots:
  void picturesHoldTheirStates() {
    const QImage mute = MuteButtonPicture();
    QCOMPARE(mute.size(), QSize(15, 60));
    for (int state = 0; state < 4; ++state) {
      // Each state shows its own letter M: two stems and the middle, dark on the face.
      int dark = 0;
      // Looks at the inner 10 by 10 pixels of the state, leaving its edge out; at least 14 of
      // those 100 must be dark.
      for (int y = 3; y < 13; ++y) {
        for (int x = 3; x < 13; ++x) dark += qGray(mute.pixel(x, 15 * state + y)) < 60;
      }
      QVERIFY2(dark >= 14, qPrintable(QString("state %1: %2 dark pixels").arg(state).arg(dark)));
    }
    // Both colours are read at the same spot of the face, away from the letter: green must stand
    // out when muted, while red and green must be equal when playing.
    const QColor muted = mute.pixelColor(2, kMuteButtonMutedY + 12);
    const QColor playing = mute.pixelColor(2, kMuteButtonPlayingY + 12);
    QVERIFY(muted.green() > muted.red() + 80);
    QCOMPARE(playing.red(), playing.green());

    const QImage meter = LevelMeterPicture();
    QCOMPARE(meter.size(), QSize(48, 40));
    // Starts below zero so that level 0, which must light nothing, still passes the strictly
    // rising check.
    int previous = -1;
    for (int level = 0; level < 5; ++level) {
      int lit = 0;
      for (int x = kLevelMeterBarColumnX; x < 48; ++x) {
        const QColor c = meter.pixelColor(x, level * 8 + 4);
        // The brightest channel decides, so a bar counts as lit whatever its hue.
        lit += std::max({c.red(), c.green(), c.blue()}) > 150;
      }
      if (level == 0) QCOMPARE(lit, 0);
      QVERIFY2(lit > previous, qPrintable(QString("level %1 lights %2").arg(level).arg(lit)));
      previous = lit;
    }
  }

  // The offsets centre the 15-pixel button in the lane, rounded down: (20 - 15) / 2 = 2, (25 - 15)
  // / 2 = 5 and (32 - 15) / 2 = 8.
  void lanesPlaceButtonAndMeterByLaneHeight_data() {
    QTest::addColumn<int>("laneHeight");
    QTest::addColumn<int>("buttonOffset");
    QTest::newRow("20") << 20 << 2;
    QTest::newRow("25") << 25 << 5;
    QTest::newRow("32") << 32 << 8;
  }
  void lanesPlaceButtonAndMeterByLaneHeight() {
    QFETCH(int, laneHeight);
    QFETCH(int, buttonOffset);
    Harness h(laneHeight);
    const QImage image = h.Client();
    for (int track : {0, 3, 15}) {
      const int top = h.LaneTop(track);
      QCOMPARE(h.window()->ButtonTop(track), top + buttonOffset);
      QCOMPARE(image.copy(30, top + buttonOffset, 15, 15), MuteState(kMuteButtonPlayingY));
      // The meter covers x 58 to 81, four rows below the button's top. In a silent song it shows
      // the row for level 0.
      QCOMPARE(image.copy(58, top + buttonOffset + 4, 24, 8), MeterRow(0));
      // Lane frame in light gray at the lane's top row and left column, the column's blue inside.
      QCOMPARE(Pixel(image, 25, top), Rgb(192, 192, 192));
      QCOMPARE(Pixel(image, 0, top + 3), Rgb(192, 192, 192));
      // Column 25 lies between the number, which ends before 20, and the button, which starts at
      // 30, so it shows the bare lane colour. Later tests read the selection colour there too.
      QCOMPARE(Pixel(image, 25, top + 1), Rgb(0, 80, 130));
    }
    // Number right-aligned against x 20 and name from x 100, in the column's text colour.
    const QColor text(250, 220, 200), lane(0, 80, 130);
    for (int track : {0, 9}) {
      const int top = h.LaneTop(track);
      int numberRight = -1, nameLeft = -1;
      // Runs rightwards and overwrites, so the last ink column found remains. It starts past the
      // frame at x 0 and stops before the button.
      for (int x = 1; x < 30; ++x) {
        for (int y = top + 1; y < top + laneHeight; ++y) {
          if (IsInk(image.pixelColor(x, y), text, lane)) numberRight = x;
        }
      }
      // Runs leftwards, so the leftmost ink column remains. Going down to 99 lets a name that
      // starts one pixel early be noticed.
      for (int x = 230; x >= 99; --x) {
        for (int y = top + 1; y < top + laneHeight; ++y) {
          if (IsInk(image.pixelColor(x, y), text, lane)) nameLeft = x;
        }
      }
      // The few pixels of slack allow for the blank margin that differs from font to font. If no
      // ink was found the value is still -1 and the check fails.
      QVERIFY2(numberRight >= 15 && numberRight < 20, qPrintable(QString("number ends at %1").arg(numberRight)));
      QVERIFY2(nameLeft >= 100 && nameLeft < 104, qPrintable(QString("name starts at %1").arg(nameLeft)));
    }
    // Nothing is drawn below the last lane.
    QCOMPARE(Pixel(image, 25, h.LaneTop(16) + 2), Rgb(0, 80, 130));
  }

  // Neighbouring lanes share a border row, and the upper lane wins it. At height 25, lane 3
  // answers to rows 76 to 100 and lane 4 to 101 to 125; only lane 0 also owns its own top row, 0.
  void clickOnLaneSelectsTrack_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("selected");
    QTest::newRow("top row of lane 0") << 0 << 0;
    QTest::newRow("middle of lane 3") << 3 * 25 + 12 << 3;
    QTest::newRow("border row shared by lanes 3 and 4") << 4 * 25 << 3;
    QTest::newRow("first row of lane 4 only") << 4 * 25 + 1 << 4;
    QTest::newRow("last lane's bottom border") << 16 * 25 << 15;
    QTest::newRow("below the last lane") << 16 * 25 + 1 << -1;
  }
  void clickOnLaneSelectsTrack() {
    QFETCH(int, y);
    QFETCH(int, selected);
    Harness h;
    // No row expects 7, so a click that is ignored cannot pass, not even the one below the lanes,
    // which has to clear the selection to -1.
    h.song.SetSelectedTrack(7);
    // x 150 is in the name area, right of both buttons, so the click counts for the lane itself.
    h.Click(150, y);
    QCOMPARE(h.song.GetSelectedTrack(), selected);
    // The parent is asked to refresh once when a lane is chosen, and not at all when the click
    // only clears the selection.
    QCOMPARE(h.parent.refreshes, selected >= 0 ? 1 : 0);
  }

  void selectingTrackSelectsExactlyItsSequencesAndPaintsLane() {
    Harness h;
    auto add = [&](int track, int start, int selected) {
      SequenceHeader header;
      header.track = track;
      header.startTick = start;
      header.endTick = start + 1920;
      header.selected = selected;
      return h.song.AddSequence(header);
    };
    // Starts selected on another track, to show that the click deselects what does not belong to
    // lane 3.
    CSequence* other = add(1, 0, 1);
    CSequence* first = add(3, 0, 0);
    CSequence* second = add(3, 3840, 0);
    CSequence* neighbour = add(4, 0, 0);

    h.Click(150, h.LaneTop(3) + 12);
    QCOMPARE(h.song.GetSelectedTrack(), 3);
    QCOMPARE(first->selected, 1);
    QCOMPARE(second->selected, 1);
    QCOMPARE(other->selected, 0);
    QCOMPARE(neighbour->selected, 0);
    // Of the two sequences on the track, the later one becomes the current one.
    QCOMPARE(h.song.GetCurrentSequence(), second);
    QCOMPARE(h.parent.refreshes, 1);
    QImage image = h.Client();
    QCOMPARE(Pixel(image, 25, h.LaneTop(3) + 2), Rgb(64, 64, 64));
    QCOMPARE(Pixel(image, 25, h.LaneTop(2) + 2), Rgb(0, 80, 130));

    // A click below the lanes clears the track selection but leaves the sequences as they are.
    h.Click(150, h.LaneTop(16) + 20);
    QCOMPARE(h.song.GetSelectedTrack(), -1);
    QCOMPARE(first->selected, 1);
    QCOMPARE(second->selected, 1);
    QCOMPARE(h.parent.refreshes, 1);
    image = h.Client();
    QCOMPARE(Pixel(image, 25, h.LaneTop(3) + 2), Rgb(0, 80, 130));
  }

  // The button answers on x 30 to 44 and on 15 rows from its top. The misses above and below are
  // still inside lane 5, since the button has 5 rows of lane over and under it.
  void muteButtonHitRectangle_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("dy");  // from the button's top
    QTest::addColumn<bool>("mutes");
    QTest::newRow("top left corner") << 30 << 0 << true;
    QTest::newRow("bottom right pixel") << 44 << 14 << true;
    QTest::newRow("right of the button") << 45 << 7 << false;
    QTest::newRow("left of the button") << 29 << 7 << false;
    QTest::newRow("above the button") << 37 << -1 << false;
    QTest::newRow("below the button") << 37 << 15 << false;
  }
  void muteButtonHitRectangle() {
    QFETCH(int, x);
    QFETCH(int, dy);
    QFETCH(bool, mutes);
    Harness h;
    h.Click(x, h.window()->ButtonTop(5) + dy);
    QCOMPARE(h.song.GetTrackMute(5), mutes ? 1 : 0);
    // A miss is a click on the lane; a hit leaves the selection alone.
    QCOMPARE(h.song.GetSelectedTrack(), mutes ? -1 : 5);
  }

  // The solo button sits between the meter and the name; a click toggles it without selecting
  // the lane, marking the song or making an undo step, and leaves the mute alone.
  void soloButtonTogglesAndShowsItsState_data() {
    // The button answers on x 83 to 97. Column 82 is the gap after the meter, and 98 the one
    // before the name at 100; both count as the lane.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("solos");
    QTest::newRow("top left corner") << 83 << 0 << true;
    QTest::newRow("bottom right pixel") << 97 << 14 << true;
    QTest::newRow("left of the button") << 82 << 7 << false;
    QTest::newRow("right of the button") << 98 << 7 << false;
  }
  void soloButtonTogglesAndShowsItsState() {
    QFETCH(int, x);
    QFETCH(int, dy);
    QFETCH(bool, solos);
    Harness h;
    const int top = h.window()->ButtonTop(5);
    h.Click(x, top + dy);
    QCOMPARE(h.song.GetTrackSolo(5), solos ? 1 : 0);
    QCOMPARE(h.song.GetSelectedTrack(), solos ? -1 : 5);
    QCOMPARE(h.song.GetTrackMute(5), 0);
    QCOMPARE(h.song.GetModified(), 0);
    QCOMPARE(h.song.history.CanUndo(), 0);
    auto solo = [](int y) {
      return SoloButtonPicture().copy(0, y, kSoloButtonSize, kSoloButtonSize).convertToFormat(QImage::Format_RGB32);
    };
    QImage image = h.Client();
    QCOMPARE(image.copy(83, top, 15, 15), solo(solos ? kSoloButtonSoloedY : kSoloButtonOffY));
    // Lane 4 must still show the off state, so a solo on lane 5 changes only its own button.
    QCOMPARE(image.copy(83, h.window()->ButtonTop(4), 15, 15), solo(kSoloButtonOffY));
    // Switched in the mixer: the column follows at its next timer run.
    h.song.ToggleTrackSolo(4);
    h.window()->TimerTick();
    QApplication::processEvents();
    image = h.Client();
    QCOMPARE(image.copy(83, h.window()->ButtonTop(4), 15, 15), solo(kSoloButtonSoloedY));
  }

  void muteToggleShowsStateWithoutMarkingSongModified() {
    Harness h;
    const int top = h.window()->ButtonTop(5);
    h.Click(37, top + 7);
    QCOMPARE(h.song.GetTrackMute(5), 1);
    QCOMPARE(h.song.GetModified(), 0);
    // Muting repaints the column but sends the parent no refresh request, unlike choosing a lane.
    QCOMPARE(h.parent.refreshes, 0);
    QImage image = h.Client();
    QCOMPARE(image.copy(30, top, 15, 15), MuteState(kMuteButtonMutedY));
    QCOMPARE(image.copy(30, h.window()->ButtonTop(4), 15, 15), MuteState(kMuteButtonPlayingY));

    h.Click(37, top + 7);
    QCOMPARE(h.song.GetTrackMute(5), 0);
    image = h.Client();
    QCOMPARE(image.copy(30, top, 15, 15), MuteState(kMuteButtonPlayingY));
  }

  // The rows sit on both sides of each threshold: 1 to 39 gives level 1, 40 to 79 level 2, 80 to
  // 104 level 3 and 105 to 127 level 4.
  void meterLevelFollowsLoudestSoundingBand_data() {
    QTest::addColumn<int>("velocity");
    QTest::addColumn<int>("level");
    QTest::newRow("127") << 127 << 4;
    QTest::newRow("105") << 105 << 4;
    QTest::newRow("104") << 104 << 3;
    QTest::newRow("80") << 80 << 3;
    QTest::newRow("79") << 79 << 2;
    QTest::newRow("40") << 40 << 2;
    QTest::newRow("39") << 39 << 1;
    QTest::newRow("1") << 1 << 1;
  }
  void meterLevelFollowsLoudestSoundingBand() {
    QFETCH(int, velocity);
    QFETCH(int, level);
    Harness h;
    h.song.AddNoteActivity(6, 60, velocity);
    h.song.AddNoteActivity(6, 62, 20);  // a softer note at the same time does not lower the level
    // The level is worked out in the timer run from the notes sounding at that moment. For the row
    // with velocity 1 the added 20 is the louder note, but both fall in the lowest band, so the
    // level is 1 either way.
    h.window()->TimerTick();
    QCOMPARE(h.column.levels[6], level);
    QCOMPARE(h.column.levels[5], 0);
    const QImage image = h.Client();
    QCOMPARE(image.copy(58, h.window()->ButtonTop(6) + 4, 24, 8), MeterRow(level));
  }

  void meterFallsOneLevelEveryNineSilentTicks() {
    Harness h;
    h.song.AddNoteActivity(2, 64, 110);
    h.window()->TimerTick();
    QCOMPARE(h.column.levels[2], 4);
    // Released only after a timer run has seen the note; otherwise the meter would never have
    // risen to 4 and there would be nothing to decay.
    h.song.RemoveNoteActivity(2, 64);

    QList<int> levels;
    for (int tick = 0; tick < 40; ++tick) {
      h.window()->TimerTick();
      levels.append(h.column.levels[2]);
    }
    // Ticks 1-8 keep 4, tick 9 lowers it, and so on every 9 ticks until dark.
    for (int tick = 1; tick <= 40; ++tick) {
      // Integer division gives the steps: tick 8 still expects 4, tick 9 expects 3, tick 18
      // expects 2, tick 27 expects 1 and tick 36 expects 0. levels counts from 0, hence tick - 1
      // below.
      const int expected = std::max(0, 4 - tick / 9);
      QVERIFY2(levels[tick - 1] == expected, qPrintable(QString("tick %1: level %2, expected %3")
                                                            .arg(tick).arg(levels[tick - 1]).arg(expected)));
    }
    QCOMPARE(h.Client().copy(58, h.window()->ButtonTop(2) + 4, 24, 8), MeterRow(0));

    // A note during the decay restarts it from its own level.
    h.song.AddNoteActivity(2, 64, 50);
    // Velocity 50 is in the band of level 2. This run sees the note sounding and restarts the
    // count, so eight silent runs keep 2 and the ninth lowers it to 1.
    h.window()->TimerTick();
    h.song.RemoveNoteActivity(2, 64);
    for (int tick = 0; tick < 8; ++tick) h.window()->TimerTick();
    QCOMPARE(h.column.levels[2], 2);
    h.window()->TimerTick();
    QCOMPARE(h.column.levels[2], 1);
  }

  void timerRepaintsOnlyTheMeterStripAndOnlyWhenSomethingChanges() {
    Harness h;
    // Delivers the paints still pending from showing the window; they would otherwise be recorded
    // as caused by the timer.
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    h.window()->installEventFilter(&recorder);

    h.window()->TimerTick();  // nothing sounds, nothing decays, names unchanged
    // A widget update is only posted, so events must be processed before an empty list proves that
    // no repaint was asked for.
    QCoreApplication::processEvents();
    QCOMPARE(recorder.painted.size(), 0);

    h.song.AddNoteActivity(9, 60, 100);
    h.window()->TimerTick();
    QCoreApplication::processEvents();
    QCOMPARE(recorder.painted.size(), 1);
    const QRect strip = recorder.painted.first().translated(-h.window()->ClientOrigin());
    // The strip may hold the mute button and the meter, whose last column is 81, but not the
    // number, the solo button or the name.
    QVERIFY2(strip.left() >= 30 && strip.right() < 82,
             qPrintable(QString("painted x %1..%2").arg(strip.left()).arg(strip.right())));
  }

  void nameFollowsProgramInEffectAtPlayPosition() {
    Harness h;
    QCOMPARE(QByteArray(h.column.names[0].data()), QByteArray("Grand Piano"));
    QCOMPARE(QByteArray(h.column.names[1].data()), QByteArray("Fingered bass"));
    // Gives track 0 program 40, the violin, from tick 1920 on. The two positions below check that
    // the change counts from its own tick and not one tick earlier.
    h.song.SetTrackProgram(0, 1920, 40);

    // Setting the position by hand stands for playback reaching that tick; the column reads it at
    // the next timer run.
    h.engine.positionTick = 1919;
    h.window()->TimerTick();
    QCOMPARE(QByteArray(h.column.names[0].data()), QByteArray("Grand Piano"));
    const QImage before = h.Client();

    h.engine.positionTick = 1920;
    h.window()->TimerTick();
    QCOMPARE(QByteArray(h.column.names[0].data()), QByteArray("Violin"));
    const QImage after = h.Client();
    // Starts one row under the lane's top, so the frame shared with the lane above stays out of
    // the comparison.
    const QRect nameArea(100, h.LaneTop(0) + 1, 130, 24);
    QVERIFY(before.copy(nameArea) != after.copy(nameArea));
    const QRect otherName(100, h.LaneTop(1) + 1, 130, 24);
    QCOMPARE(before.copy(otherName), after.copy(otherName));
  }

  void ownNameShowsInsteadOfTheProgramName() {
    Harness h;
    // A later program change is needed so that, once the name is undone, the lane must show the
    // violin of tick 1920 and not the piano it started with.
    h.song.SetTrackProgram(0, 1920, 40);
    // Named after the program of track 1, lane 0 looks exactly like lane 1's name.
    QVERIFY(RenameTrack(h.song, 0, "Fingered bass"));
    h.window()->TimerTick();
    QCOMPARE(QByteArray(h.column.names[0].data()), QByteArray("Fingered bass"));
    const QRect name0(100, h.LaneTop(0) + 1, 130, 24);
    const QRect name1(100, h.LaneTop(1) + 1, 130, 24);
    QImage image = h.Client();
    // Equal pixels show that an own name is drawn in the same place, font and colour as a program
    // name.
    QCOMPARE(image.copy(name0), image.copy(name1));
    // The name stays whatever program is in effect.
    h.engine.positionTick = 1920;
    h.window()->TimerTick();
    QCOMPARE(QByteArray(h.column.names[0].data()), QByteArray("Fingered bass"));

    // Undone, the lane shows the program in effect again.
    QVERIFY(h.song.history.Undo(h.song));
    h.window()->TimerTick();
    QCOMPARE(QByteArray(h.column.names[0].data()), QByteArray("Violin"));
    image = h.Client();
    QVERIFY(image.copy(name0) != image.copy(name1));
    // A blank lane would also differ from lane 1, so this makes sure that text is really there.
    QVERIFY(CountInk(image, name0, QColor(250, 220, 200), QColor(0, 80, 130)) > 20);
  }

  void contextMenuAndF2RenameTheTrack() {
    Harness h;
    ScriptedPlatformServices platform;
    QString shownName, placeholder;
    // Queues the reply to the next modal dialog, so it must be called before the action that opens
    // it. typed and result are copied because the inner function runs after this one has returned;
    // shownName and placeholder are read before the field is overwritten.
    auto answer = [&](const QString& typed, int result) {
      platform.AnswerModal([&, typed, result](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>("TrackName");
        // Another dialog, or one without the field, is answered with -1, which is neither Accepted
        // nor Rejected.
        if (dialog.objectName() != "TrackNameDialog" || !field) return -1;
        shownName = field->text();
        placeholder = field->placeholderText();
        field->setText(typed);
        return result;
      });
    };

    // The lane's context menu holds the item; choosing it asks for the name.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, h.At(150, h.LaneTop(3) + 12),
                                h.window()->mapToGlobal(h.At(150, h.LaneTop(3) + 12)));
    QCoreApplication::sendEvent(h.window(), &menuEvent);
    auto* menu = h.window()->findChild<QMenu*>();
    QVERIFY(menu);
    auto* item = menu->findChild<QAction*>("RenameTrack");
    QVERIFY(item);
    QCOMPARE(item->text(), QString("Renommer la piste...\tF2"));
    answer("  Cuivres  ", QDialog::Accepted);
    item->trigger();
    menu->close();
    QTRY_COMPARE(h.song.GetTrackName(3), std::string("Cuivres"));  // blanks at the ends removed
    QCOMPARE(platform.modalDialogs.size(), size_t(1));
    // A track without its own name opens with an empty field and its program's name only as the
    // placeholder, so accepting it unchanged does not turn that name into an own one.
    QCOMPARE(shownName, QString());
    const QByteArray program(h.song.GetProgramName(h.song.GetProgramAt(3, 0)));
    QVERIFY(!program.isEmpty());
    QCOMPARE(placeholder, QString::fromLatin1(program));  // what the lane shows without a name
    // The new name is in the column without a call to TimerTick.
    QCOMPARE(QByteArray(h.column.names[3].data()), QByteArray("Cuivres"));
    QCOMPARE(h.song.history.StepCount(), size_t(1));
    QCOMPARE(h.song.GetModified(), 1);

    // F2 renames the selected track; Annuler changes nothing.
    h.Click(150, h.LaneTop(3) + 12);
    QCOMPARE(h.song.GetSelectedTrack(), 3);
    h.parent.activateWindow();
    // A key shortcut needs its window to be active. The key then goes to the parent, not the
    // column, which shows that F2 works without the column having the focus.
    QVERIFY(QTest::qWaitForWindowActive(&h.parent));
    h.parent.setFocus();
    answer("Autre", QDialog::Rejected);
    QTest::keyClick(&h.parent, Qt::Key_F2);
    QCOMPARE(platform.modalDialogs.size(), size_t(2));
    QCOMPARE(shownName, QString("Cuivres"));
    QCOMPARE(h.song.GetTrackName(3), std::string("Cuivres"));
    QCOMPARE(h.song.history.StepCount(), size_t(1));

    // An emptied name gives the lane its program's name back.
    answer("", QDialog::Accepted);
    QTest::keyClick(&h.parent, Qt::Key_F2);
    QCOMPARE(h.song.GetTrackName(3), std::string());
    QCOMPARE(QByteArray(h.column.names[3].data()), program);
    // Clearing the name is an undo step of its own, while the cancelled dialog before it added
    // none.
    QCOMPARE(h.song.history.StepCount(), size_t(2));
    QCOMPARE(platform.unexpected, 0);
  }

  void doubleClickOpensInstrumentDialogForTheLane() {
    Harness h;
    ScriptedPlatformServices platform;
    int seenTrack = -1, seenProgram = -1;
    platform.AnswerModal([&](QDialog& dialog) {
      auto* instruments = qobject_cast<InstrumentDialog*>(&dialog);
      if (!instruments) return -1;
      seenTrack = instruments->State().track;
      seenProgram = instruments->State().program;
      dialog.show();
      // The cell's place depends on the dialog's size, so it is taken after show(). 40 is the
      // program to choose.
      const QPoint cell = InstrumentDialog::CellRect(40, dialog.size()).center();
      QTest::mousePress(&dialog, Qt::LeftButton, {}, cell);
      QTest::mouseRelease(&dialog, Qt::LeftButton, {}, cell);
      // Passes on the result that the mouse press and release gave the dialog, so the click alone
      // decides whether the choice is accepted.
      return dialog.result();
    });
    // Forgets what was sent so far, so that the one message counted below comes from the choice in
    // the dialog.
    h.ports->ClearSent();

    QTest::mouseDClick(h.window(), Qt::LeftButton, {}, h.At(150, h.LaneTop(2) + 12));
    QCOMPARE(platform.modalDialogs.size(), size_t(0));  // it opens after a short pause
    QTRY_COMPARE_WITH_TIMEOUT(platform.modalDialogs.size(), size_t(1), 2000);
    QCOMPARE(platform.modalDialogs.front(), QString("InstrumentDialog"));
    QCOMPARE(seenTrack, 2);
    QCOMPARE(seenProgram, 3);  // the track's program at tick 0 in a new song
    QCOMPARE(h.song.GetProgramAt(2, 0), 40);
    const auto sent = h.ports->Sent();
    QCOMPARE(sent.size(), size_t(1));
    // A MIDI program change with the status in the low byte: 0xC0 plus channel 2 gives 0xC2, and
    // program 40 shifted by 8 gives 0x2800, together 0x28C2.
    QCOMPARE(sent.front().message, uint32_t(0xC2 | (40 << 8)));
    QCOMPARE(platform.unexpected, 0);

    // Below the last lane a double click opens nothing.
    QTest::mouseDClick(h.window(), Qt::LeftButton, {}, h.At(150, h.LaneTop(16) + 20));
    // As the dialog opens after a pause, its absence can only be checked after a wait.
    QTest::qWait(400);
    QCOMPARE(platform.modalDialogs.size(), size_t(1));
  }
};

// Creates the QApplication that widgets need and runs the slots. The .moc is included after it
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TrackColumnTest)
#include "track_column_test.moc"
