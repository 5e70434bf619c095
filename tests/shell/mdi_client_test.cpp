// The multiple-document client: child numbers from 10000 that close their gaps at once,
// maximised children, the window list, and the frame's view items that follow the arrangement.
#include <QAction>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QtTest>

#include "model/song.h"
#include "ui/commands.h"
#include "ui/mdi_client.h"
#include "ui/shell_handles.h"
#include "shell_test_support.h"

namespace {

// A child that records the number it had when asked to close, and may refuse.
class Child : public QWidget {
public:
  explicit Child(const QString& title, bool refuse = false) : refuseClose(refuse) { setWindowTitle(title); }
  int idAtClose = 0;
  bool refuseClose;

protected:
  // A close event arrives accepted, so only a refusal needs a call. The number is read here
  // because it may change once the close has gone through.
  void closeEvent(QCloseEvent* event) override {
    idAtClose = MdiChildId(this);
    if (refuseClose) event->ignore();
  }
};

// Lists the numbers in the order MdiChildren gives the windows, so one comparison checks both the
// values and their order.
QList<int> Ids(QMdiArea& client) {
  QList<int> ids;
  for (QMdiSubWindow* child : MdiChildren(&client)) ids << MdiChildId(child->widget());
  return ids;
}

}  // namespace

// Most tests build a bare QMdiArea, since the numbering helpers take any client; the two that
// involve deleting a sequence or the frame's menu start a full frame fixture and stop it
// themselves. Children are read back both by number and by pointer.
class MdiClientTest : public QObject {
  Q_OBJECT
private slots:
  // The song outlives each test, so a maximised state left in it is cleared before the next one.
  void init() { TheSong().SetChildrenMaximized(0); }

  void newChildrenCascadeInsideTheClient() {
    QMdiArea client;
    client.resize(800, 600);
    client.show();
    QVERIFY(QTest::qWaitForWindowExposed(&client));
    // Measured after the window is exposed, when the viewport has its final size.
    const QSize area = client.viewport()->size();
    QList<QMdiSubWindow*> children;
    for (int i = 0; i < 12; ++i) children << AddMdiChild(&client, new Child(QString::number(i)));
    // The first child sits at the left edge, so the second one's left offset is the cascade step.
    const int step = children[1]->geometry().left();
    QVERIFY(step > 0);
    for (int i = 0; i < children.size(); ++i) {
      const QRect place = children[i]->geometry();
      QCOMPARE(place.size(), area * 3 / 4);
      QVERIFY2(QRect(QPoint(0, 0), area).contains(place), qPrintable(QString::number(i)));
      // A child at the top left starts a new round and has no step from the one before it.
      if (i > 0 && place.topLeft() != QPoint(0, 0)) {
        QCOMPARE(place.topLeft(), children[i - 1]->geometry().topLeft() + QPoint(step, step));
      }
    }
    // A quarter of the client holds a few steps; then the cascade starts over at the top left.
    const int perRound = std::min(area.width() - area.width() * 3 / 4, area.height() - area.height() * 3 / 4) / step + 1;
    // With an area of 800 by 600 and a step of 30, the free margins are 200 and 150, giving 150 /
    // 30 + 1 = 6 places, the extra one being offset 0; child 6 would then start over. Twelve
    // children must be enough to reach that point.
    QVERIFY(perRound < children.size());
    QCOMPARE(children[perRound]->geometry().topLeft(), QPoint(0, 0));
  }

  void numbersCloseTheirGapsAtOnce() {
    QMdiArea client;  // any client works, not only the frame's
    auto* a = new Child("a");
    auto* b = new Child("b");
    auto* c = new Child("c");
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c)}) {
      QVERIFY(AddMdiChild(&client, w));
    }
    QCOMPARE(Ids(client), (QList<int>{10000, 10001, 10002}));
    QCOMPARE(FindMdiChildWidget(&client, 10002), c);
    // The number can be asked of the child window, as here, or of the widget inside it.
    QCOMPARE(MdiChildId(FindMdiChild(&client, 10001)), 10001);

    QPointer<Child> closed = b;
    QCOMPARE(CloseMdiChild(b), 1);
    QVERIFY(closed.isNull());  // destroyed before CloseMdiChild returned
    // c moves down from 10002 into the gap, which frees 10002 for d.
    QCOMPARE(MdiChildId(c), 10001);
    QVERIFY(!FindMdiChild(&client, 10002));
    auto* d = new Child("d");
    AddMdiChild(&client, d);
    QCOMPARE(MdiChildId(d), 10002);

    // A close the user starts (close box) renumbers before the window is deleted later.
    QPointer<Child> first = a;
    FindMdiChild(&client, 10000)->close();
    QCOMPARE(first->idAtClose, 10000);  // the window still knew its own number while closing
    QCOMPARE(MdiChildId(c), 10000);
    QCOMPARE(MdiChildId(d), 10001);
    // Deletion waits for the event loop, which this check keeps running; the renumbering above was
    // checked before that.
    QTRY_VERIFY(first.isNull());

    // Zero means no number: a null pointer and the client itself both give it.
    QCOMPARE(MdiChildId(nullptr), 0);
    QCOMPARE(MdiChildId(&client), 0);
    QVERIFY(!FindMdiChild(&client, 9999));
  }

  void refusedCloseKeepsTheNumber() {
    QMdiArea client;
    auto* stubborn = new Child("s", true);
    auto* other = new Child("o");
    AddMdiChild(&client, stubborn);
    AddMdiChild(&client, other);
    // A refused close returns 0 where a completed one returns 1, and no number shifts.
    QCOMPARE(CloseMdiChild(stubborn), 0);
    QCOMPARE(Ids(client), (QList<int>{10000, 10001}));
    QCOMPARE(MdiChildId(stubborn), 10000);
  }

  void maximisedStateIsRememberedBySong() {
    QMdiArea client;
    LinkMdiSong(&client, TheSong());
    client.resize(600, 400);
    client.show();
    auto* a = new Child("a");
    QMdiSubWindow* first = AddMdiChild(&client, a);
    QVERIFY(!first->isMaximized());
    first->showMaximized();
    QCOMPARE(TheSong().GetChildrenMaximized(), 1);

    QMdiSubWindow* second = AddMdiChild(&client, new Child("b"));
    // Nothing maximises this child explicitly; it opens that way because the state was remembered
    // from the first.
    QVERIFY(second->isMaximized());
    CloseMdiChild(second->widget());  // closing a maximised child does not forget the state
    QCOMPARE(TheSong().GetChildrenMaximized(), 1);

    first->showNormal();
    QCOMPARE(TheSong().GetChildrenMaximized(), 0);
    // Restoring one child resets the state for those opened later.
    QVERIFY(!AddMdiChild(&client, new Child("c"))->isMaximized());
  }

  void windowListShowsTheChildren() {
    QMdiArea client;
    client.show();
    QMenu menu;
    menu.addAction(QStringLiteral(" Ouvrir fenêtre mixeur "));
    AttachWindowList(&menu, &client);
    AddMdiChild(&client, new Child("Arrangement"));
    QMdiSubWindow* second = AddMdiChild(&client, new Child("Liste: A&B"));
    client.setActiveSubWindow(second);

    // The list is built when the menu is about to show, so emitting the signal refreshes it
    // without opening a pop-up.
    emit menu.aboutToShow();
    QList<QAction*> actions = menu.actions();
    // The menu's own item, a separator and two children.
    QCOMPARE(actions.size(), 4);
    QVERIFY(actions[1]->isSeparator());
    QCOMPARE(actions[2]->text(), QStringLiteral("&1 Arrangement"));
    // The first ampersand marks the digit as mnemonic; the one in the title is doubled so that it
    // shows as a character.
    QCOMPARE(actions[3]->text(), QStringLiteral("&2 Liste: A&&B"));
    QVERIFY(actions[3]->isChecked());
    actions[2]->trigger();
    QCOMPARE(client.activeSubWindow(), FindMdiChild(&client, 10000));

    CloseMdiChild(second->widget());
    emit menu.aboutToShow();  // rebuilt, not appended
    // One child fewer than before, so 4 entries become 3; leftovers from the first build would
    // make it more.
    QCOMPARE(menu.actions().size(), 3);
  }

  // Deleting a sequence closes its matrix editor and then its event list, whose number the
  // first close has just lowered.
  void deletedSequenceClosesItsEditors() {
    FrameFixture fixture;
    fixture.Start();
    QMdiArea* client = fixture.frame->Client();
    QPointer<Child> other = new Child("other");
    QPointer<Child> matrix = new Child("matrix");
    QPointer<Child> list = new Child("list");
    AddMdiChild(client, other);
    AddMdiChild(client, matrix);
    AddMdiChild(client, list);
    SequenceHeader header;
    header.endTick = 480;
    CSequence* sequence = TheSong().AddSequence(header);
    // The numbers match the order of adding: other has 10000, matrix 10001 and list 10002. Once
    // matrix closes, list becomes 10001, so looking for it under the old 10002 would find nothing
    // and leave it open.
    sequence->matrixWindowId = 10001;
    sequence->listWindowId = 10002;
    TheSong().DeleteSequence(sequence, 1);
    QVERIFY(matrix.isNull());
    QVERIFY(list.isNull());
    QVERIFY(!other.isNull());
    // The unrelated child stays open, which shows that no lowered number led to the wrong window.
    QCOMPARE(Ids(*client), QList<int>{10000});
    fixture.Stop();
  }

  void viewItemsFollowTheArrangement() {
    FrameFixture fixture;
    fixture.Start();
    MainFrame& frame = *fixture.frame;
    frame.show();
    QAction* grid = frame.Menu().Command(kCommandShowGrid);
    QAction* white = frame.Menu().Command(kCommandWhiteBackground);
    QVERIFY(!grid->isEnabled());

    auto* arrangement = new QWidget;
    // The frame takes this plain widget for the arrangement by its object name; the child added
    // later has no such name, so activating it disables the items.
    arrangement->setObjectName(QStringLiteral("ArrangementWndClass"));
    QMdiSubWindow* arrangementChild = AddMdiChild(frame.Client(), arrangement);
    frame.Client()->setActiveSubWindow(arrangementChild);
    QVERIFY(grid->isEnabled());
    QVERIFY(white->isEnabled());

    QMdiSubWindow* other = AddMdiChild(frame.Client(), new Child("mixer"));
    frame.Client()->setActiveSubWindow(other);
    QVERIFY(!grid->isEnabled());
    QVERIFY(!white->isEnabled());

    frame.Client()->setActiveSubWindow(arrangementChild);
    QVERIFY(grid->isEnabled());
    CloseMdiChild(arrangement);
    // No other child is activated by hand here; the close alone has to update the items.
    QVERIFY(!grid->isEnabled());
    fixture.Stop();
  }
};

QTEST_MAIN(MdiClientTest)
#include "mdi_client_test.moc"
