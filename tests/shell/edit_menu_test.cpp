// " Annuler ", " Répéter " and " Séléctionner tout " in the frame: the keys, the enabled states,
// the views following an undo, and the refusal while the engine plays.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/commands.h"
#include "shell/shell_handles.h"
#include "shell/song_files.h"
#include "shell_test_support.h"
#include "views/arrangement/arrangement_window.h"
#include "views/editors/matrix_editor.h"

namespace {

int SequenceCount() {
  int count = 0;
  for (const CSequence* s = TheSong().GetLists()->sequenceHead; s; s = s->next) ++count;
  return count;
}

// A point inside the whole-note sequence the pencil makes in the second bar of lane 1
// (zoom 10, lanes 25 high, tick 0 at x 10).
const QPoint kInLane1(10 + 60, 25 + 12);

}  // namespace

class EditMenuTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  MainFrame& Frame() { return *fixture.frame; }
  QWidget* EditorBox() {
    QWidget* window = TheShellHandles().arrangementWindow;
    return window ? window->findChild<QWidget*>(QStringLiteral("ArrEditorBoxClass32")) : nullptr;
  }
  // "UR" with the letters of the enabled items of " Annuler " and " Répéter ".
  QString EditState() {
    QString state;
    state += Frame().Menu().Command(kCommandUndo)->isEnabled() ? 'U' : '-';
    state += Frame().Menu().Command(kCommandRedo)->isEnabled() ? 'R' : '-';
    return state;
  }
  void Keys(QKeyCombination keys) {
    QTest::keyClick(&Frame(), keys.key(), keys.keyboardModifiers());
    QCoreApplication::processEvents();
  }
  // The sequence as the editor box paints it: a selected sequence is black.
  bool PaintedBlackAt(QPoint point) {
    const QImage image = EditorBox()->grab().toImage();
    return image.pixelColor(point) == QColor(Qt::black);
  }

private slots:
  void init() {
    fixture.Start();
    Frame().show();
    Frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Frame()));
    Frame().OnCommand(kCommandNew);
    QVERIFY(EditorBox() != nullptr);
  }
  void cleanup() {
    TheEngine().playing = 0;
    fixture.Stop();
  }

  void drawEraseUndoRedoWithTheKeys() {
    QCOMPARE(EditState(), QStringLiteral("--"));
    QCOMPARE(Frame().Menu().Command(kCommandUndo)->text(), QStringLiteral(" Annuler "));
    QCOMPARE(Frame().Menu().Command(kCommandRedo)->text(), QStringLiteral(" Répéter "));

    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(EditState(), QStringLiteral("U-"));
    QVERIFY(PaintedBlackAt(kInLane1));

    auto* window = static_cast<ArrangementWindow*>(TheShellHandles().arrangementWindow.data());
    window->SelectTool(kToolEraser);
    QTest::mouseClick(EditorBox(), Qt::LeftButton, Qt::NoModifier, kInLane1);
    QCOMPARE(SequenceCount(), 0);
    QVERIFY(!PaintedBlackAt(kInLane1));

    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(EditState(), QStringLiteral("UR"));
    QVERIFY(PaintedBlackAt(kInLane1));
    QCOMPARE(Frame().Menu().Command(kCommandRedo)->statusTip(), QStringLiteral("Répéter : Supprimer"));

    Keys(Qt::CTRL | Qt::Key_Y);
    QCOMPARE(SequenceCount(), 0);
    QCOMPARE(EditState(), QStringLiteral("U-"));
    QVERIFY(!PaintedBlackAt(kInLane1));

    Keys(Qt::CTRL | Qt::Key_Z);
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 0);
    QCOMPARE(EditState(), QStringLiteral("-R"));
    Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(EditState(), QStringLiteral("UR"));
  }

  void undoBackToTheSavedSongGraysSave() {
    QTemporaryDir dir;
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1);
    QVERIFY(SaveSong(dir.filePath(QStringLiteral("song.qrl"))));
    QAction* save = Frame().Menu().Command(kCommandSave);
    QVERIFY(!save->isEnabled());
    static_cast<ArrangementWindow*>(TheShellHandles().arrangementWindow.data())->SelectTool(kToolEraser);
    QTest::mouseClick(EditorBox(), Qt::LeftButton, Qt::NoModifier, kInLane1);
    QVERIFY(save->isEnabled());
    Keys(Qt::CTRL | Qt::Key_Z);
    QVERIFY(!save->isEnabled());
    QCOMPARE(TheSong().GetModified(), 0);
    Keys(Qt::CTRL | Qt::Key_Z);  // before the save
    QVERIFY(save->isEnabled());
    Keys(Qt::CTRL | Qt::Key_Y);
    QVERIFY(!save->isEnabled());
    // Closing the project empties the history.
    Frame().OnCommand(kCommandCloseProjectNow);
    QCOMPARE(EditState(), QStringLiteral("--"));
  }

  void refusedWhilePlaying() {
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1);
    TheEngine().playing = 1;
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(fixture.platform->beeps, 1);
    TheEngine().playing = 0;
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 0);
  }

  void selectAllSelectsSequencesOrTheEditorsNotes() {
    CSong& song = TheSong();
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1);
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1 + QPoint(0, 50));
    CSequence* first = song.GetLists()->sequenceHead;
    QCOMPARE(first->selected, 0);
    Keys(Qt::CTRL | Qt::Key_A);
    for (const CSequence* s = song.GetLists()->sequenceHead; s; s = s->next) QCOMPARE(s->selected, 1);
    QCOMPARE(song.history.StepCount(), size_t{2});  // selecting is no step

    for (int tick : {0, 480, 960}) {
      CObjectEventNote* note = song.AddNote(first);
      note->tick = first->startTick + tick;
      note->endTick = note->tick + 120;
    }
    song.DeselectAll();
    first->selected = 1;
    MatrixEditor* editor = OpenMatrixEditor(Frame().Client());
    QVERIFY(editor != nullptr);
    Frame().Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
    Keys(Qt::CTRL | Qt::Key_A);
    int selected = 0;
    for (const CObjectEvent* e = first->firstEvent; e; e = e->next) {
      selected += static_cast<const CObjectEventNote*>(e)->selected;
    }
    QCOMPARE(selected, 3);
    QCOMPARE(first->next->selected, 0);  // the arrangement's selection is left alone
  }

  void anEditorClosesWithItsSequenceAndStaysClosedOnRedo() {
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1);
    QPointer<MatrixEditor> editor = OpenMatrixEditor(Frame().Client());
    QVERIFY(editor);
    const int children = Frame().Client()->subWindowList().size();
    Frame().OnCommand(kCommandUndo);
    QCoreApplication::processEvents();
    QTRY_VERIFY(!editor);
    QCOMPARE(Frame().Client()->subWindowList().size(), children - 1);
    Frame().OnCommand(kCommandRedo);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(TheSong().GetLists()->sequenceHead->matrixWindowId, 0);
    QCOMPARE(Frame().Client()->subWindowList().size(), children - 1);
  }
};

QTEST_MAIN(EditMenuTest)
#include "edit_menu_test.moc"
