// The arrangement's keyboard cursor: arrows between the sequences of a track and between tracks,
// Shift adding to the selection, the dotted mark shown for the keyboard and not for the mouse,
// and the screen reader's focus on the sequence under the cursor.
#include <QAccessible>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/shell_handles.h"
#include "views/accessibility/accessibility_factory.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_cursor.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/track_column.h"

class ArrangementCursorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ArrangementWindow> window;
  CSequence* a = nullptr;  // track 1, bar 1
  CSequence* b = nullptr;  // track 1, bar 3
  CSequence* c = nullptr;  // track 2, bar 2
  CSequence* far = nullptr;  // track 1, far right of the window

  CSequence* Add(int track, int startBar, const char* name) {
    const int bar = 4 * TheSong().GetTicksPerQuarter();
    SequenceHeader header;
    header.track = track;
    header.startTick = startBar * bar;
    header.endTick = startBar * bar + bar;
    std::snprintf(header.name, sizeof header.name, "%s", name);
    return TheSong().AddSequence(header);
  }
  QList<CSequence*> Selected() const {
    QList<CSequence*> selected;
    for (CSequence* s = TheSong().GetLists()->sequenceHead; s != nullptr; s = s->next) {
      if (s->selected) selected << s;
    }
    return selected;
  }
  ArrEditorBox* Box() const { return window->EditorBox(); }
  QWidget* Mark() const {
    for (QWidget* child : Box()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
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
    TheEngine().positionTick.store(0);
    a = Add(0, 0, "A");
    c = Add(1, 1, "C");
    b = Add(0, 2, "B");
    far = Add(0, 5000, "Loin");
    auto record = std::make_unique<ArrangementView>();
    record->column = std::make_unique<TrackColumn>(AppWindowContext());
    window = std::make_unique<ArrangementWindow>(std::move(record), nullptr, AppWindowContext());
    window->resize(1000, 500);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Box()->setFocus(Qt::OtherFocusReason);
    QVERIFY(Box()->hasFocus());
  }
  void cleanup() {
    window.reset();
    TheSong().Clear();
  }

  void arrowsWalkTheTracksAndShiftExtends() {
    QVERIFY(Mark() != nullptr && !Mark()->isVisible());
    QTest::keyClick(Box(), Qt::Key_Right);
    QCOMPARE(Selected(), QList<CSequence*>{a});
    QVERIFY(Mark()->isVisible());
    QTest::keyClick(Box(), Qt::Key_Right);
    QCOMPARE(Selected(), QList<CSequence*>{b});
    QTest::keyClick(Box(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(Selected(), (QList<CSequence*>{a, b}));
    QCOMPARE(CursorOf(Box())->Sequence(), a);
    // Down: the nearest start on track 2; Up from the first track stays.
    QTest::keyClick(Box(), Qt::Key_Down);
    QCOMPARE(Selected(), QList<CSequence*>{c});
    QCOMPARE(TheSong().GetSelectedTrack(), 1);
    QTest::keyClick(Box(), Qt::Key_Up);
    QTest::keyClick(Box(), Qt::Key_Up);
    QCOMPARE(CursorOf(Box())->Track(), 0);
    // The mark frames the sequence under the cursor.
    const QRect mark = Mark()->geometry();
    QCOMPARE(mark.left(), Box()->TickToX(CursorOf(Box())->Sequence()->startTick) - 1);
    // A mouse press takes the mark away.
    QTest::mousePress(Box(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    QTest::mouseRelease(Box(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    QVERIFY(!Mark()->isVisible());
    // A sequence clicked becomes the cursor's: Right goes on from it.
    const QPoint onB(Box()->TickToX(b->startTick) + 5, TheSong().GetScrollY() + TheSong().GetTrackHeight() / 2);
    QTest::mouseClick(Box(), Qt::LeftButton, Qt::NoModifier, onB);
    QCOMPARE(CursorOf(Box())->Sequence(), b);
    QTest::keyClick(Box(), Qt::Key_Left);
    QCOMPARE(Selected(), QList<CSequence*>{a});
  }

  // A sequence off to the right is scrolled into view when the cursor reaches it, and the
  // screen reader's list then holds it, focused.
  void theCursorBringsItsSequenceIntoView() {
    QTest::keyClick(Box(), Qt::Key_Right);
    QTest::keyClick(Box(), Qt::Key_Right);
    QTest::keyClick(Box(), Qt::Key_Right);
    QCOMPARE(Selected(), QList<CSequence*>{far});
    const int left = Box()->TickToX(far->startTick);
    QVERIFY2(left >= 0 && left < Box()->width(), qPrintable(QString::number(left)));
    QTest::qWait(1);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Box());
    QAccessibleInterface* focused = nullptr;
    for (int i = 0; i < list->childCount(); ++i) {
      if (list->child(i)->state().focused) focused = list->child(i);
    }
    QVERIFY(focused != nullptr);
    QVERIFY(focused->text(QAccessible::Name).startsWith(QStringLiteral("Loin, piste 1")));
    // At the track's end the cursor stays.
    QTest::keyClick(Box(), Qt::Key_Right);
    QCOMPARE(CursorOf(Box())->Sequence(), far);
  }

  // Suppr still deletes the selection, and the cursor never answers the deleted sequence.
  void deletingUnderTheCursor() {
    QTest::keyClick(Box(), Qt::Key_Right);
    QCOMPARE(CursorOf(Box())->Sequence(), a);
    QTest::keyClick(Box(), Qt::Key_Delete);
    QVERIFY(CursorOf(Box())->Sequence() == nullptr);
    QTest::keyClick(Box(), Qt::Key_Right);
    QCOMPARE(Selected(), QList<CSequence*>{b});
  }

  // Inser makes a sequence on the cursor's track at the position pointer, one undo step, and
  // the cursor lands on it; the frame's Insert shortcut does not take the key from the box.
  void insertCreatesASequenceAtThePointer() {
    QTest::keyClick(Box(), Qt::Key_Down);
    QTest::keyClick(Box(), Qt::Key_Down);  // track 3, empty
    QCOMPARE(CursorOf(Box())->Track(), 2);
    const int bar = 4 * TheSong().GetTicksPerQuarter();
    TheEngine().positionTick.store(3 * bar + 10);
    QTest::keyClick(Box(), Qt::Key_Insert);
    CSequence* made = CursorOf(Box())->Sequence();
    QVERIFY(made != nullptr);
    QCOMPARE(made->track, 2);
    QCOMPARE(made->startTick, 3 * bar);
    QCOMPARE(Selected(), QList<CSequence*>{made});
    TheSong().history.Undo(TheSong());
    QVERIFY(CursorOf(Box())->Sequence() == nullptr);
  }
};

QTEST_MAIN(ArrangementCursorTest)
#include "arrangement_cursor_test.moc"
