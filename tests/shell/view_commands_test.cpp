// The " Vue " items that are the user's rather than the song's: " Suivre la lecture " (checked
// by default, kept in the settings file, read by the page turns of the arrangement) and
// " Afficher tout le morceau " (the arrangement zoomed to the whole song).
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QScrollBar>
#include <QtTest>
#include <cstring>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "ui/commands.h"
#include "files/profile_text.h"
#include "ui/settings_file.h"
#include "ui/shell_handles.h"
#include "ui/view_options.h"
#include "shell_test_support.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_window.h"

namespace {

// Puts a sequence straight into the song's model, without a menu command. Positions are in ticks:
// at 480 to the quarter, a 4/4 bar is 1920.
void AddSequence(int track, int start, int end) {
  SequenceHeader header;
  header.track = track;
  header.startTick = start;
  header.endTick = end;
  std::strncpy(header.name, "s", sizeof header.name - 1);
  TheSong().AddSequence(header);
}

// Gives an empty string when the file cannot be opened, so a check for some text in it simply
// fails.
QString SettingsText() {
  QFile file(SettingsFilePath());
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// Runs the menu commands on a real frame with a new song open, then reads the outcome from the
// song, the engine, the view options and the settings file. The first three are shared by the
// whole process and outlive a test, so init and cleanup put back what the tests change.
class ViewCommandsTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  MainFrame& Frame() { return *fixture.frame; }

private slots:
  void init() {
    // Done before the frame is built, so that nothing it reads while starting comes from an
    // earlier test.
    TheViewOptions() = ViewOptions{};
    fixture.Start();
    // The zoom to the whole song depends on the width of the editor box, so the frame gets a fixed
    // size and is shown to be laid out.
    Frame().resize(1000, 700);
    Frame().show();
    Frame().OnCommand(kCommandNew);
  }
  void cleanup() {
    // A failed check leaves its test at once, before that test's own reset of the flag, so
    // playback is also stopped here.
    TheEngine().playing.store(0);
    fixture.Stop();
    TheViewOptions() = ViewOptions{};
  }

  void itemsFollowTheExistingOnesInTheirTexts() {
    QStringList view;
    // Collects the texts in menu order; the comparison therefore covers the order and the blanks
    // around each text, and a separator would show up as an empty entry.
    for (QAction* action : Frame().Menu().popups[kPopupView]->actions()) view << action->text();
    QCOMPARE(view, (QStringList{" Afficher grille ", " Fond blanc ", " Couleur objet ", " Suivre la lecture ",
                                " Afficher tout le morceau "}));
    QAction* follow = Frame().Menu().Command(kCommandFollowPlayback);
    QVERIFY(follow->isCheckable());
    QVERIFY(follow->isChecked());
    QVERIFY(follow->isEnabled());
    QCOMPARE(Frame().Menu().Command(kCommandZoomToFit)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  }

  void followPlaybackIsKeptInTheSettingsFileAndStopsThePageTurn() {
    ArrangementWindow* window = TheArrangementWindow(TheShellHandles());
    QVERIFY(window);
    QAction* follow = Frame().Menu().Command(kCommandFollowPlayback);
    follow->trigger();  // as a click does: Qt checks the item, the command sets the option to match
    QVERIFY(!follow->isChecked());
    QCOMPARE(TheViewOptions().followPlayback, 0);
    QVERIFY(SettingsText().contains(QStringLiteral("[View]\nFollowPlayback=0")));

    // The play position far right of the box: no page turn while the switch is off.
    CMidiEngine& engine = TheEngine();
    // Quarter 400 lies 4000 pixels from the start at a new song's zoom of 10 pixels per quarter,
    // well outside a frame 1000 wide.
    engine.positionTick.store(480 * 400);
    engine.playing.store(1);
    // The tick is called by hand, so the test does not depend on when a timer fires.
    window->EditorBox()->TimerTick();
    QCOMPARE(TheSong().GetScrollX(), 0);

    // Sent as a bare command this time, without Qt toggling the item first, so the command itself
    // has to bring the check mark in line with the option.
    Frame().OnCommand(kCommandFollowPlayback);
    QVERIFY(follow->isChecked());
    window->EditorBox()->TimerTick();
    // Scrolling towards the end of the song makes the offset negative; 0 is the start.
    QVERIFY(TheSong().GetScrollX() < 0);
    engine.playing.store(0);

    // A new start reads what the last run kept.
    ViewOptions read;
    // Set to the opposite of the expected value, so the 1 below can only come from the file.
    read.followPlayback = 0;
    QCOMPARE(LoadViewOptions(read), 1);
    QCOMPARE(read.followPlayback, 1);
  }

  void settingsKeysRoundTrip_data() {
    QTest::addColumn<QByteArray>("file");
    // The expected result of the load: 1 when a value was found, 0 when the option was left as it
    // stood.
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("follow");
    QTest::newRow("off") << QByteArray("[View]\nFollowPlayback=0\n") << 1 << 0;
    // Section and key are found whatever their case, and the blanks around key and value are
    // ignored.
    QTest::newRow("on, blanks") << QByteArray("[view]\n followplayback = 1 \n") << 1 << 1;
    QTest::newRow("missing key keeps the default") << QByteArray("[Sound]\nSoundFont=/x.sf2\n") << 0 << 1;
    QTest::newRow("empty value keeps the default") << QByteArray("[View]\nFollowPlayback=\n") << 0 << 1;
  }
  void settingsKeysRoundTrip() {
    QFETCH(QByteArray, file);
    QFETCH(int, read);
    QFETCH(int, follow);
    const QString path = SettingsFilePath();
    // Opening a file for writing does not create its folder, so the folder is made first.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(WriteBytes(path, file));
    ViewOptions options;
    QCOMPARE(LoadViewOptions(options, path), read);
    QCOMPARE(options.followPlayback, follow);
    // Written back, every other line is kept and the value reads as it was.
    options.followPlayback = 1 - follow;
    QCOMPARE(SaveViewOptions(options, path), 1);
    ViewOptions again;
    // Starts from the old value, so a load that changes nothing would be caught.
    again.followPlayback = follow;
    QCOMPARE(LoadViewOptions(again, path), 1);
    QCOMPARE(again.followPlayback, 1 - follow);
    // In that row the file has no [View] section at all, so saving has to add one and still keep
    // the [Sound] line.
    if (file.contains("SoundFont")) QVERIFY(SettingsText().contains(QStringLiteral("SoundFont=/x.sf2")));
  }

  void zoomToFitShowsTheWholeSong() {
    ArrangementWindow* window = TheArrangementWindow(TheShellHandles());
    QVERIFY(window);
    QAction* fit = Frame().Menu().Command(kCommandZoomToFit);
    // The item is not necessarily enabled as soon as the song opens; the wait lets events run for
    // up to a second.
    QVERIFY(QTest::qWaitFor([&] { return fit->isEnabled(); }, 1000));
    AddSequence(0, 0, 1920);
    AddSequence(3, 1920 * 30, 1920 * 40);  // the last sequence ends at bar 41
    // Starts away from 0, so that the checks below show the command scrolling back to the start.
    TheSong().SetScrollX(-300);
    Frame().OnCommand(kCommandZoomToFit);
    // The zoom is in pixels per quarter and the song is 160 quarters long. In a box 820 wide, 800
    // remain after the margin of 20, so the zoom would be 5: 6 would need 960.
    const int width = window->EditorBox()->width();
    const int zoom = TheSong().GetZoom();
    // The end is inside the box, and one step more would push it out (unless at the limit).
    QVERIFY(int64_t{1920} * 40 * zoom / 480 <= width - 20);
    QVERIFY(zoom == 1 || int64_t{1920} * 40 * (zoom + 1) / 480 > width - 20);
    QCOMPARE(TheSong().GetScrollX(), 0);
    QCOMPARE(window->HorizontalBar()->value(), 0);
    const int endX = window->EditorBox()->TickToX(1920 * 40);
    QVERIFY(endX > 0 && endX < width);
  }

  void theKeyZoomsToFit() {
    ArrangementWindow* window = TheArrangementWindow(TheShellHandles());
    QVERIFY(window);
    QAction* fit = Frame().Menu().Command(kCommandZoomToFit);
    QVERIFY(QTest::qWaitFor([&] { return fit->isEnabled(); }, 1000));
    AddSequence(2, 0, 480 * 4);  // a short song: the largest zoom
    // The zoom of a new song, checked first so that the 25 below is known to come from the key.
    QCOMPARE(TheSong().GetZoom(), 10);
    // Qt runs a shortcut only in the active window, so the key is sent once the frame is active.
    Frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Frame()));
    QTest::keyClick(window->EditorBox(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(TheSong().GetZoom(), 25);
  }

  void zoomToFitWidthKeepsTheZoomRange_data() {
    QTest::addColumn<qint64>("lastTick");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("zoom");
    // One quarter in 680 pixels would allow a zoom of 680; the result is capped at 25.
    QTest::newRow("short song: the largest zoom") << qint64(480) << 700 << 25;
    QTest::newRow("fits at 4") << qint64(480 * 100) << 420 << 4;
    // 499 pixels for 100 quarters make 4.99, rounded down so that the end still fits; a width of
    // 520 would be needed for 5.
    QTest::newRow("just under 5") << qint64(480 * 100) << 519 << 4;
    // 680 pixels for 10000 quarters round down to 0, which is raised to the smallest zoom, 1.
    QTest::newRow("longer than the box at 1") << qint64(480 * 10000) << 700 << 1;
    // A length of 0 must not be divided by; it counts as a song that fits at the largest zoom.
    QTest::newRow("nothing at all") << qint64(0) << 700 << 25;
    QTest::newRow("box not laid out") << qint64(480 * 8) << 0 << 1;
  }
  void zoomToFitWidthKeepsTheZoomRange() {
    QFETCH(qint64, lastTick);
    QFETCH(int, width);
    QFETCH(int, zoom);
    QCOMPARE(ArrangementWindow::ZoomToFitWidth(lastTick, 480, width), zoom);
  }

  void zoomToFitIsGrayedWithoutTheArrangement() {
    ArrangementWindow* window = TheArrangementWindow(TheShellHandles());
    QVERIFY(window);
    QAction* fit = Frame().Menu().Command(kCommandZoomToFit);
    // Seen enabled first, so the greyed state awaited below follows from opening the mixer.
    QVERIFY(QTest::qWaitFor([&] { return fit->isEnabled(); }, 1000));
    Frame().OnCommand(kCommandOpenMixer);
    QVERIFY(QTest::qWaitFor([&] { return !fit->isEnabled(); }, 1000));
  }
};

QTEST_MAIN(ViewCommandsTest)
#include "view_commands_test.moc"
