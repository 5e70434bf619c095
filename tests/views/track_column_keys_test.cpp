// The track column from the keyboard: reached by Tab and not by a click, Up/Down choose the
// track as a click on its lane does, M and S switch mute (one undo step) and solo without the
// arrangement's marker key firing, the mark follows the chosen lane, the context menu key opens
// the chosen lane's menu and Entrée its instrument dialog.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "model/marker_list.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/shell_handles.h"
#include "views/accessibility/accessibility_factory.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/track_column.h"

class TrackColumnKeysTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ArrangementWindow> window;
  CSequence* onSecond = nullptr;  // the sequence of track 2

  TrackColumnBox* Column() const { return static_cast<TrackColumnBox*>(window->TrackColumnWindow()); }
  QWidget* Mark() const {
    for (QWidget* child : Column()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->testAttribute(Qt::WA_TransparentForMouseEvents)) return child;
    }
    return nullptr;
  }

private slots:
  void initTestCase() {
    InstallAccessibleViews();
    LoadShellResources(TheShellHandles());
  }
  void init() {
    TheSong().Reset();
    SequenceHeader header;
    header.track = 1;
    header.endTick = 4 * TheSong().GetTicksPerQuarter();
    onSecond = TheSong().AddSequence(header);
    auto record = std::make_unique<ArrangementView>();
    record->column = std::make_unique<TrackColumn>(AppWindowContext());
    window = std::make_unique<ArrangementWindow>(std::move(record), nullptr, AppWindowContext());
    window->resize(1000, 500);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  void cleanup() {
    window.reset();
    TheSong().Clear();
  }

  void tabReachesTheColumnAndArrowsChooseTracks() {
    CSong& song = TheSong();
    // A click on a lane selects as before and leaves the focus in the editor box.
    window->EditorBox()->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(Column(), Qt::LeftButton, Qt::NoModifier, Column()->LaneRect(2).center() + Column()->ClientOrigin());
    QCOMPARE(song.GetSelectedTrack(), 2);
    QVERIFY(window->EditorBox()->hasFocus());
    QVERIFY(!Mark()->isVisible());
    Column()->setFocus(Qt::TabFocusReason);
    QVERIFY(Column()->hasFocus());
    QVERIFY(Mark()->isVisible());
    struct Step {
      Qt::Key key;
      int track;
    };
    for (const Step& step : {Step{Qt::Key_Up, 1}, Step{Qt::Key_Up, 0}, Step{Qt::Key_Up, 0}, Step{Qt::Key_Down, 1}}) {
      QTest::keyClick(Column(), step.key);
      QCOMPARE(song.GetSelectedTrack(), step.track);
      QCOMPARE(Mark()->geometry().center().y(), (Column()->LaneRect(step.track).translated(Column()->ClientOrigin()) &
                                                 Column()->contentsRect()).center().y());
    }
    // As a click on the lane: the track's sequence is selected.
    QVERIFY(onSecond->selected != 0);
    for (int i = 0; i < 20; ++i) QTest::keyClick(Column(), Qt::Key_Down);
    QCOMPARE(song.GetSelectedTrack(), TrackColumn::kTracks - 1);
  }

  void mAndSSwitchMuteAndSolo() {
    CSong& song = TheSong();
    Column()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Column(), Qt::Key_Down);  // the first track
    QTest::keyClick(Column(), Qt::Key_Down);
    QCOMPARE(song.GetSelectedTrack(), 1);
    const size_t markers = ListMarkers(song).size();
    QTest::keyClick(Column(), Qt::Key_M);
    QVERIFY(song.GetTrackMute(1) != 0);
    QVERIFY(song.GetTrackMute(0) == 0);
    QCOMPARE(ListMarkers(song).size(), markers);  // no marker added by M
    QTest::keyClick(Column(), Qt::Key_S);
    QVERIFY(song.GetTrackSolo(1) != 0);
    QTest::keyClick(Column(), Qt::Key_S);
    QVERIFY(song.GetTrackSolo(1) == 0);
    QCOMPARE(song.history.Undo(song), 1);
    QVERIFY(song.GetTrackMute(1) == 0);
  }

  void menuKeyAndEnterOpenTheChosenLanesMenuAndDialog() {
    Column()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Column(), Qt::Key_Down);
    QTest::keyClick(Column(), Qt::Key_Down);
    QTest::keyClick(Column(), Qt::Key_Down);  // the third track
    QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(0, 0), Column()->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(Column(), &fromKeyboard);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QAction* rename = menu->findChild<QAction*>(QStringLiteral("RenameTrack"));
    QVERIFY(rename != nullptr);
    // At the chosen lane, not where Qt put the event.
    const int laneY = Column()->mapToGlobal(Column()->LaneRect(2).center() + Column()->ClientOrigin()).y();
    QVERIFY2(std::abs(menu->pos().y() - laneY) <= 2, qPrintable(QString::number(menu->pos().y() - laneY)));
    // Its rename item renames the third track.
    QTimer::singleShot(500, [] {
      if (QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("TrackName"))) field->setText(QStringLiteral("Basse"));
        dialog->accept();
      }
    });
    rename->trigger();
    menu->close();
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(TheSong().GetTrackName(2)), QStringLiteral("Basse"), 3000);
    QString title;
    QTimer::singleShot(1000, [&title] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        title = dialog->windowTitle();
        dialog->close();
      }
    });
    QTest::keyClick(Column(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!title.isEmpty(), 3000);
  }
};

QTEST_MAIN(TrackColumnKeysTest)
#include "track_column_keys_test.moc"
