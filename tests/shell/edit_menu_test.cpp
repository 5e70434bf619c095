// " Annuler ", " Répéter " and " Séléctionner tout " in the frame: the keys, the enabled states,
// the views following an undo, and the refusal while the engine plays.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "ui/commands.h"
#include "ui/shell_handles.h"
#include "shell/app_objects.h"
#include "shell/song_files.h"
#include "shell_test_support.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"
#include "views/editors/matrix_editor.h"

namespace {

int SequenceCount() {
  int count = 0;
  for (const CSequence* s = TheSong().GetLists()->sequenceHead; s; s = s->next) ++count;
  return count;
}

// `button` is the one that caused the event and `held` those down after it: a move has no button
// but the left held, a release has the left button and none held.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// A press, moves in steps of `step` until `to`, and the release: one drag.
void Drag(QWidget* target, QPoint from, QPoint to, int steps) {
  SendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= steps; ++i) {
    // The last step, i == steps, lands exactly on `to`. A drag of (40, 50) in 20 steps begins with
    // a move to (2, 3), the half pixel being rounded.
    SendMouse(target, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
  }
  SendMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A point inside the whole-note sequence the pencil makes in the second bar of lane 1
// (zoom 10, lanes 25 high, tick 0 at x 10).
const QPoint kInLane1(10 + 60, 25 + 12);

}  // namespace

// Sends real keys and mouse events to a shown frame and reads the outcome from the song, the menu
// items and the painted editor box. Each test begins with a new project from init. Drawing with
// the right button is the usual first step, so the history often holds one step before the part
// under test.
class EditMenuTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  MainFrame& Frame() { return *fixture.frame; }
  // Looked up on each call, since a project's window can come and go; null while there is no
  // arrangement window or box.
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
  // The keys go to the frame so that its shortcuts take them. Pending events are then processed,
  // letting the views catch up before a test looks at them.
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
    // Shortcuts are matched in the active window, so a key sent earlier could go unheard.
    QVERIFY(QTest::qWaitForWindowActive(&Frame()));
    Frame().OnCommand(kCommandNew);
    QVERIFY(EditorBox() != nullptr);
  }
  void cleanup() {
    // A failed check leaves its test function at once, perhaps with this flag still raised; it is
    // lowered before the fixture stops.
    TheEngine().playing = 0;
    fixture.Stop();
  }

  void drawEraseUndoRedoWithTheKeys() {
    QCOMPARE(EditState(), QStringLiteral("--"));
    QCOMPARE(Frame().Menu().Command(kCommandUndo)->text(), QStringLiteral(" Annuler "));
    QCOMPARE(Frame().Menu().Command(kCommandRedo)->text(), QStringLiteral(" Répéter "));

    // The right button draws with the pencil whatever tool is chosen for the left.
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(EditState(), QStringLiteral("U-"));
    QVERIFY(PaintedBlackAt(kInLane1));

    auto* window = static_cast<ArrangementWindow*>(TheShellHandles().arrangementWindow.data());
    window->SelectTool(kToolEraser);
    QTest::mouseClick(EditorBox(), Qt::LeftButton, Qt::NoModifier, kInLane1);
    QCOMPARE(SequenceCount(), 0);
    QVERIFY(!PaintedBlackAt(kInLane1));

    // Takes back the erasing alone. The drawing can still be undone and the erasing redone, hence
    // both letters.
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(EditState(), QStringLiteral("UR"));
    QVERIFY(PaintedBlackAt(kInLane1));
    QCOMPARE(Frame().Menu().Command(kCommandRedo)->statusTip(), QStringLiteral("Répéter : Supprimer"));

    Keys(Qt::CTRL | Qt::Key_Y);
    QCOMPARE(SequenceCount(), 0);
    QCOMPARE(EditState(), QStringLiteral("U-"));
    QVERIFY(!PaintedBlackAt(kInLane1));

    // The first undo takes back the erasing that was just redone, the second the drawing.
    Keys(Qt::CTRL | Qt::Key_Z);
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 0);
    QCOMPARE(EditState(), QStringLiteral("-R"));
    // The other key for redo. It brings back the drawing, and the erasing remains to be redone, so
    // both items are enabled.
    Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(EditState(), QStringLiteral("UR"));
  }

  void undoBackToTheSavedSongGraysSave() {
    QTemporaryDir dir;
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1);
    // The saved state now lies after the drawing step. Moving away from it in either direction
    // must enable saving, and coming back to it must gray the item again.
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
    // Raising the flag is enough to have the undo refused; the engine is not really playing. The
    // refusal is heard as one beep and the sequence stays.
    TheEngine().playing = 1;
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(fixture.platform->beeps, 1);
    TheEngine().playing = 0;
    // A press whose release this box never saw leaves its drag step open: undo ends it first.
    SendMouse(EditorBox(), QEvent::MouseButtonPress, kInLane1, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(TheSong().history.Recording());
    Keys(Qt::CTRL | Qt::Key_Z);
    // The press changed nothing, so its step is not the one undone: the same key press takes back
    // the drawing.
    QCOMPARE(SequenceCount(), 0);
    QVERIFY(!TheSong().history.Recording());
  }

  void selectAllSelectsSequencesOrTheEditorsNotes() {
    CSong& song = TheSong();
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1);
    // 50 pixels lower is two lanes of 25, so the second sequence lands in lane 3.
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1 + QPoint(0, 50));
    CSequence* first = song.GetLists()->sequenceHead;
    // Shows that the first sequence has to gain its selection from the key, not from having been
    // drawn.
    QCOMPARE(first->selected, 0);
    Keys(Qt::CTRL | Qt::Key_A);
    for (const CSequence* s = song.GetLists()->sequenceHead; s; s = s->next) QCOMPARE(s->selected, 1);
    QCOMPARE(song.history.StepCount(), size_t{2});  // selecting is no step

    // Added straight to the song, outside any step, with ticks counted from the start of the song
    // and not of the sequence.
    for (int tick : {0, 480, 960}) {
      CObjectEventNote* note = song.AddNote(first);
      note->tick = first->startTick + tick;
      note->endTick = note->tick + 120;
    }
    // Leaves the first sequence as the sole selection before the matrix editor opens, so that the
    // editor shows its notes.
    song.DeselectAll();
    first->selected = 1;
    MatrixEditor* editor = OpenMatrixEditor(Frame().Client(), AppWindowContext());
    QVERIFY(editor != nullptr);
    // The active sub-window decides what the key selects: sequences in the arrangement, notes in
    // an editor. The editor's parent widget is that sub-window.
    Frame().Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
    Keys(Qt::CTRL | Qt::Key_A);
    int selected = 0;
    for (const CObjectEvent* e = first->firstEvent; e; e = e->next) {
      // The cast holds because this sequence was given nothing but notes.
      selected += static_cast<const CObjectEventNote*>(e)->selected;
    }
    QCOMPARE(selected, 3);
    QCOMPARE(first->next->selected, 0);  // the arrangement's selection is left alone
  }

  void aDragIsOneStep() {
    CSong& song = TheSong();
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1);
    CSequence* sequence = song.GetLists()->sequenceHead;
    for (int tick : {1920, 2400}) {
      CObjectEventNote* note = song.AddNote(sequence);
      note->tick = tick;
      note->endTick = tick + 240;
      note->note = 60;
    }
    // Two lanes down and several quarters right, through many moves.
    Drag(EditorBox(), kInLane1, kInLane1 + QPoint(40, 50), 20);
    // 50 pixels at 25 a lane is two lanes: 1 becomes 3.
    QCOMPARE(sequence->track, 3);
    QVERIFY(sequence->startTick > 1920);
    // One step for the drawing and one for the whole drag, despite its 20 moves.
    QCOMPARE(song.history.StepCount(), size_t{2});
    Frame().OnCommand(kCommandUndo);
    QCOMPARE(sequence->track, 1);
    QCOMPARE(sequence->startTick, 1920);
    // The events carry song ticks, so they moved with the sequence and must come back with it.
    QCOMPARE(sequence->firstEvent->tick, 1920);

    // A note drag in the matrix editor, through many moves, is one step too.
    sequence->selected = 1;
    MatrixEditor* editor = OpenMatrixEditor(Frame().Client(), AppWindowContext());
    QVERIFY(editor != nullptr);
    QWidget* box = editor->findChild<QWidget*>(QStringLiteral("MatrixBoxClass32"));
    QVERIFY(box != nullptr);
    const MatrixView& view = editor->View();
    // Aims 5 pixels inside the second note. Rows are 10 pixels high with pitch 119 at the top, so
    // pitch 60 begins 590 pixels down; horizontally, tick 2400 is five quarters from the origin.
    const QPoint note(10 + view.offsetX + 2400 * view.pixelsPerQuarter / 480 + 5, view.offsetY + (119 - 60) * 10 + 5);
    // One quarter to the right adds 480 ticks, 2400 to 2880, and 30 pixels up is three rows, 60 to
    // 63.
    Drag(box, note, note + QPoint(view.pixelsPerQuarter, -30), 12);
    const auto* second = static_cast<const CObjectEventNote*>(sequence->firstEvent->next);
    QCOMPARE(second->note, 63);
    QCOMPARE(second->tick, 2880);
    // The undone sequence drag could still be redone until now. This new step takes its place, so
    // the count is again two.
    QCOMPARE(song.history.StepCount(), size_t{2});
    Keys(Qt::CTRL | Qt::Key_Z);
    // Undo gives the sequence back its earlier events (other objects than the dragged ones).
    second = static_cast<const CObjectEventNote*>(sequence->firstEvent->next);
    QCOMPARE(second->note, 60);
    QCOMPARE(second->tick, 2400);
    QCOMPARE(sequence->track, 1);
  }

  void theCommandBlockFollows() {
    // Both steps are made on the song directly, without the block's controls, so whatever the
    // block and the engine show after an undo has come from the undo.
    CSong& song = TheSong();
    {
      EditStepScope step(song, "Métronome");  // as the block's click switch does
      song.SetMetronomeOn(1);
    }
    {
      EditStepScope step(song, "Tempo");  // as its tempo field does
      song.SetTempo(0, 150);
    }
    // Lights the switch by hand, as no click did it; otherwise it would be dark already and the
    // last check would prove nothing.
    TheCommandBlock().clickLit = 1;
    // The latest step goes first: the tempo returns from 150 to 120, and the engine has to be told
    // of it.
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(TheEngine().tempo.load(), 120);
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(song.GetMetronomeOn(), 0);
    QCOMPARE(TheCommandBlock().clickLit, 0);
  }

  void anEditorClosesWithItsSequenceAndStaysClosedOnRedo() {
    QTest::mouseClick(EditorBox(), Qt::RightButton, Qt::NoModifier, kInLane1);
    // The new sequence is the one the editor opens on. A QPointer turns null when its widget is
    // destroyed, which makes the closing visible without touching a dead object.
    QPointer<MatrixEditor> editor = OpenMatrixEditor(Frame().Client(), AppWindowContext());
    QVERIFY(editor);
    const int children = Frame().Client()->subWindowList().size();
    Frame().OnCommand(kCommandUndo);
    QCoreApplication::processEvents();
    // Destruction may be put off to a later turn of the event loop, so this waits instead of
    // checking once.
    QTRY_VERIFY(!editor);
    QCOMPARE(Frame().Client()->subWindowList().size(), children - 1);
    Frame().OnCommand(kCommandRedo);
    QCOMPARE(SequenceCount(), 1);
    // The sequence that redo brings back must not carry the id of the window that was closed.
    QCOMPARE(TheSong().GetLists()->sequenceHead->matrixWindowId, 0);
    QCOMPARE(Frame().Client()->subWindowList().size(), children - 1);
  }
};

QTEST_MAIN(EditMenuTest)
#include "edit_menu_test.moc"
