// The frame's editing and transport keys: L, [ and ], Ctrl+Left and Ctrl+Right, T, and in the
// matrix editor Insert; none of them acts without a project.
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>
#include <cstring>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "ui/commands.h"
#include "ui/shell_handles.h"
#include "shell_test_support.h"
#include "views/arrangement/command_block.h"
#include "views/editors/matrix_editor.h"

// Drives the frame with simulated key presses and checks what they leave in the song, the engine
// and the command block. Before each test a new project is opened in a fresh fixture and the
// pointer goes back to tick 0, so the expected ticks can be written as plain numbers. A test
// usually places the engine's pointer, sends a key through the shared helper and reads the result
// back from the model. The last test closes the project first and expects the same keys to change
// nothing.
class EditingKeysTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  MainFrame& Frame() { return *fixture.frame; }
  // Events still queued after the click are processed here, so callers can compare results at
  // once.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&Frame(), key, modifiers);
    QCoreApplication::processEvents();
  }
  int Pointer() { return static_cast<int>(TheEngine().positionTick.load()); }

private slots:
  void init() {
    fixture.Start();
    Frame().show();
    Frame().activateWindow();
    // Qt matches shortcuts against the active window, so keys sent before activation could be
    // lost.
    QVERIFY(QTest::qWaitForWindowActive(&Frame()));
    Frame().OnCommand(kCommandNew);
    TheEngine().SetPosition(0);
  }
  void cleanup() { fixture.Stop(); }

  void loopKeyAndLocatorsAtThePointer() {
    CSong& song = TheSong();
    const int loop = song.GetTransportOption();
    Key(Qt::Key_L);
    // Written as a toggle, the check holds whichever loop state a new project starts with.
    QCOMPARE(song.GetTransportOption(), loop ? 0 : 1);
    QCOMPARE(TheCommandBlock().loopLit, song.GetTransportOption());
    Key(Qt::Key_L);
    QCOMPARE(song.GetTransportOption(), loop);

    const int start = song.GetLocatorStart();
    const int end = song.GetLocatorEnd();
    QVERIFY(start < end);
    TheEngine().SetPosition(960);
    Key(Qt::Key_BracketLeft);
    QCOMPARE(song.GetLocatorStart(), 960);
    TheEngine().SetPosition(5760);
    Key(Qt::Key_BracketRight);
    QCOMPARE(song.GetLocatorEnd(), 5760);
    // A left locator past the right one takes it along, the loop keeping its length.
    TheEngine().SetPosition(9600);
    Key(Qt::Key_BracketLeft);
    QCOMPARE(song.GetLocatorStart(), 9600);
    // The loop ran from 960 to 5760, a length of 4800, so the right locator lands on 14400.
    QCOMPARE(song.GetLocatorEnd(), 9600 + 4800);
    // Locator moves are steps of their own that leave the song unmodified.
    QCOMPARE(QString::fromStdString(song.history.UndoName()), QStringLiteral("Locateurs"));
    QCOMPARE(song.GetModified(), 0);
  }

  void barStepsAndTheTempoField() {
    Key(Qt::Key_Right, Qt::ControlModifier);
    // An eighth is 240 ticks here, so a bar of eight eighths is 1920.
    QCOMPARE(Pointer(), 1920);
    Key(Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(Pointer(), 3840);
    Key(Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(Pointer(), 1920);
    // Setting the flag directly imitates playback without starting it, so the pointer cannot move
    // by itself.
    TheEngine().playing = 1;  // as the buttons: not while the song plays
    Key(Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(Pointer(), 1920);
    TheEngine().playing = 0;

    auto* block = qobject_cast<CommandBlockWindow*>(TheShellHandles().commandBlock.data());
    QVERIFY(block);
    // Hidden beforehand, so its appearance below is the work of T.
    QVERIFY(!block->FieldEdit(kFieldTempo)->isVisible());
    Key(Qt::Key_T);
    QVERIFY(block->FieldEdit(kFieldTempo)->isVisible());
    QCOMPARE(block->FieldEdit(kFieldTempo)->text(), QStringLiteral("120"));
  }

  void insertWritesNotesOfTheGridOneAfterAnother() {
    CSong& song = TheSong();
    SequenceHeader header;
    header.endTick = 1920;
    header.selected = 1;
    std::strcpy(header.name, "Pas");
    CSequence* sequence = song.AddSequence(header);
    Key(Qt::Key_Insert);  // the arrangement: no editor, no note
    QCOMPARE(sequence->firstEvent, nullptr);
    MatrixEditor* editor = OpenMatrixEditor(Frame().Client(), AppWindowContext());
    QVERIFY(editor);
    // The editor widget sits inside its child window, and that window must be the active one for
    // Insert to reach the editor.
    Frame().Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
    song.SetNoteGrid(3);  // eighths: 240
    TheEngine().SetPosition(480);
    Key(Qt::Key_Insert);
    Key(Qt::Key_Insert);
    const auto* first = static_cast<const CObjectEventNote*>(sequence->firstEvent);
    const auto* second = static_cast<const CObjectEventNote*>(sequence->lastEvent);
    // With a single note both ends of the list would be the same event.
    QVERIFY(first != second);
    QCOMPARE(first->tick, 480);
    QCOMPARE(first->endTick, 720);
    QCOMPARE(int(first->note), 60);
    QCOMPARE(second->tick, 720);
    // Each Insert moves the pointer to the end of its note: 480 to 720, then 720 to 960.
    QCOMPARE(Pointer(), 960);
    // Each note is its own undo step; adding the sequence directly recorded none.
    QCOMPARE(song.history.StepCount(), size_t{2});
  }

  void nothingWithoutAProject() {
    Frame().OnCommand(kCommandCloseProjectNow);
    const int loop = TheSong().GetTransportOption();
    Key(Qt::Key_L);
    Key(Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(TheSong().GetTransportOption(), loop);
    // Had Ctrl+Right acted, the pointer would stand at 1920.
    QCOMPARE(Pointer(), 0);
  }
};

QTEST_MAIN(EditingKeysTest)
#include "editing_keys_test.moc"
