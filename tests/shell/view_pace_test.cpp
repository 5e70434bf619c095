// The views' polling timers: at rest one slow tick polls for them all and a key or a button
// brings a poll at once; playing or a view's own motion gives each timer its own pace back.
#include <QLineEdit>
#include <QtTest>

#include "engine/midi_engine.h"
#include "shell/app_objects.h"
#include "ui/view_pace.h"

class ViewPaceTest : public QObject {
  Q_OBJECT

private slots:
  void restsUntilSomethingMovesAndPacesItselfWhileItDoes() {
    ViewPace& pace = ViewPace::Instance();
    pace.Watch(TheSong(), TheEngine());
    QTimer timer;
    timer.setInterval(10);
    int polls = 0;
    bool moving = false;
    pace.Add(&timer, [&] { ++polls; }, [&] { return moving; });
    QVERIFY(!pace.Busy());
    QVERIFY(!timer.isActive());
    QTRY_VERIFY_WITH_TIMEOUT(polls >= 2, 2000);  // the resting tick polls for it
    QVERIFY(!timer.isActive());

    // A view's own motion (a light still fading).
    moving = true;
    QTRY_VERIFY_WITH_TIMEOUT(timer.isActive(), 2000);
    QCOMPARE(timer.interval(), 10);
    QVERIFY(pace.Busy());
    moving = false;
    QTRY_VERIFY_WITH_TIMEOUT(!timer.isActive(), 3000);

    // Playing.
    TheEngine().playing = 1;
    QTRY_VERIFY_WITH_TIMEOUT(timer.isActive(), 2000);
    TheEngine().playing = 0;
    QTRY_VERIFY_WITH_TIMEOUT(!timer.isActive(), 3000);
    QVERIFY(!pace.Busy());
  }

  void aKeyBringsAPollAtOnce() {
    ViewPace& pace = ViewPace::Instance();
    QTimer timer;
    timer.setInterval(10);
    int polls = 0;
    pace.Add(&timer, [&] { ++polls; });
    QLineEdit field;
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QCoreApplication::processEvents();
    polls = 0;
    QTest::keyClick(&field, Qt::Key_A);
    // Handled on the next turn of the loop, not at the next resting tick.
    QCoreApplication::processEvents();
    QVERIFY(polls >= 1);
    QVERIFY(!timer.isActive());
  }

  void aDestroyedTimerIsLeftOut() {
    ViewPace& pace = ViewPace::Instance();
    int polls = 0;
    {
      QTimer gone;
      pace.Add(&gone, [&] { ++polls; });
    }
    pace.PollNow();
    QCOMPARE(polls, 0);
  }
};

QTEST_MAIN(ViewPaceTest)
#include "view_pace_test.moc"
