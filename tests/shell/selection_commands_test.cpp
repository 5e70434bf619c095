// The clipboard items of " Edition " in the frame: their texts and keys, their graying while the
// menu is open, a copy and paste of sequences and of notes through the system clipboard, a file
// from another program pasted, and a damaged one refused.
#include <QAction>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QMimeData>
#include <QSpinBox>
#include <QtTest>

#include "engine/midi_engine.h"
#include "dialogs/quantise_dialog.h"
#include "dialogs/transform_dialog.h"
#include "files/clipboard_smf.h"
#include "model/song.h"
#include "ui/commands.h"
#include "ui/shell_handles.h"
#include "shell_test_support.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"

namespace {

int SequenceCount() {
  int count = 0;
  for (const CSequence* s = TheSong().GetLists()->sequenceHead; s; s = s->next) ++count;
  return count;
}

// Counts from zero in list order. Past the end the result is null, and the callers read through it
// at once, so they compare SequenceCount first.
CSequence* SequenceAt(int index) {
  CSequence* s = TheSong().GetLists()->sequenceHead;
  while (s && index-- > 0) s = s->next;
  return s;
}

// Note ticks are song positions, not offsets from the start of the sequence. The fixed length of
// 240, pitch 64 and velocity 99 are part of the numbers expected further down, such as 1800 + 240
// = 2040 and 64 - 12 = 52.
CSequence* MakeSequence(int track, int start, int end, std::initializer_list<int> noteTicks) {
  SequenceHeader header;
  header.track = track;
  header.startTick = start;
  header.endTick = end;
  std::strcpy(header.name, "Motif");
  CSequence* s = TheSong().AddSequence(header);
  for (int tick : noteTicks) {
    CObjectEventNote* note = TheSong().AddNote(s);
    // The tick is written after the note has been added, so AddNote cannot sort by it. Callers
    // pass ascending ticks, which lets firstEvent and lastEvent stand for the earliest and the
    // latest note.
    note->tick = tick;
    note->endTick = tick + 240;
    note->note = 64;
    note->velocity = 99;
  }
  return s;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs init and cleanup around each
// test, so every test has its own started fixture.
class SelectionCommandsTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  MainFrame& Frame() { return *fixture.frame; }
  QAction* Item(int id) { return Frame().Menu().Command(id); }
  // The key is sent to the frame even while an editor is active, so an editor key such as Q has to
  // find its way from the frame to the editor. Pending events are processed before the caller
  // looks at the result.
  void Keys(QKeyCombination keys) {
    QTest::keyClick(&Frame(), keys.key(), keys.keyboardModifiers());
    QCoreApplication::processEvents();
  }
  // "XCVS" with the letters of the enabled clipboard items as the open menu shows them, then Q
  // for " Quantiser... ", T for " Transformer... " and K for " Diviser au pointeur ".
  QString OpenMenuState() {
    QMenu* edit = Frame().Menu().popups[1];
    // Emits the signal without opening a popup, which runs the graying code and does not block the
    // test.
    QMetaObject::invokeMethod(edit, "aboutToShow");
    QString state;
    state += Item(kCommandCut)->isEnabled() ? 'X' : '-';
    state += Item(kCommandCopy)->isEnabled() ? 'C' : '-';
    state += Item(kCommandPaste)->isEnabled() ? 'V' : '-';
    state += Item(kCommandDelete)->isEnabled() ? 'S' : '-';
    state += Item(kCommandQuantise)->isEnabled() ? 'Q' : '-';
    state += Item(kCommandTransform)->isEnabled() ? 'T' : '-';
    state += Item(kCommandSplitAtPointer)->isEnabled() ? 'K' : '-';
    // The states have to be read before this. Hiding enables the items again, and without that a
    // disabled action would not answer its shortcut.
    QMetaObject::invokeMethod(edit, "aboutToHide");
    return state;
  }

private slots:
  void init() {
    fixture.Start();
    Frame().show();
    Frame().activateWindow();
    // Shortcuts are matched in the active window, so key clicks sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&Frame()));
    Frame().OnCommand(kCommandNew);
    // The system clipboard outlives a test. Content left by an earlier one would enable the paste
    // item where it is expected gray.
    QGuiApplication::clipboard()->clear();
    TheEngine().SetPosition(0);
  }
  void cleanup() { fixture.Stop(); }

  void itemsFollowTheExistingOnesWithTheirKeys() {
    QMenu* edit = Frame().Menu().popups[1];
    QStringList texts;
    // Separators become "|", so the comparison covers the grouping and the order as well as the
    // texts, with their surrounding spaces.
    for (QAction* action : edit->actions()) texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(texts, (QStringList{" Annuler ", " Répéter ", " Séléctionner tout ", "|", " Couper ", " Copier ", " Coller ",
                                 " Supprimer ", "|", " Quantiser... ", " Transformer... ", " Diviser au pointeur "}));
    QCOMPARE(Item(kCommandSplitAtPointer)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    QCOMPARE(Item(kCommandCut)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    QCOMPARE(Item(kCommandCopy)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(Item(kCommandPaste)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    QCOMPARE(Item(kCommandDelete)->shortcut(), QKeySequence(Qt::Key_Delete));
  }

  void grayedWhereTheyCannotApply() {
    QCOMPARE(OpenMenuState(), QStringLiteral("-------"));
    CSequence* s = MakeSequence(1, 1920, 3840, {1920});
    // A sequence that exists but is not selected enables nothing.
    QCOMPARE(OpenMenuState(), QStringLiteral("-------"));
    s->selected = 1;
    // Paste is gray because the clipboard is empty, and the split because the pointer at 0 lies
    // outside 1920 to 3840.
    QCOMPARE(OpenMenuState(), QStringLiteral("XC-SQT-"));
    Keys(Qt::CTRL | Qt::Key_C);
    QCOMPARE(OpenMenuState(), QStringLiteral("XCVSQT-"));
    // In the matrix editor the selection is its notes.
    MatrixEditor* editor = OpenMatrixEditor(Frame().Client(), AppWindowContext());
    QVERIFY(editor);
    Frame().Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
    // The sequence is still selected, but with the editor active that no longer counts. Paste
    // stays enabled, as it depends on the clipboard.
    QCOMPARE(OpenMenuState(), QStringLiteral("--V----"));
    static_cast<CObjectEventNote*>(s->firstEvent)->selected = 1;
    QCOMPARE(OpenMenuState(), QStringLiteral("XCVSQT-"));
    // Closed, the items take their keys: a refused command beeps.
    QVERIFY(Item(kCommandCut)->isEnabled());
    Frame().OnCommand(kCommandCloseProjectNow);
    Frame().OnCommand(kCommandCopy);
    QCOMPARE(fixture.platform->beeps, 0);  // no project: nothing at all
  }

  void copyAndPasteSequencesAtThePointerThenUndo() {
    CSong& song = TheSong();
    CSequence* s = MakeSequence(1, 1920, 3840, {1920, 2400});
    s->selected = 1;
    Keys(Qt::CTRL | Qt::Key_C);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("audio/midi")));
    QCOMPARE(song.history.StepCount(), size_t{0});  // a copy changes nothing
    TheEngine().SetPosition(7680);
    // A selected track overrides the track the sequence was copied from, here 4 instead of 1.
    song.SetSelectedTrack(4);
    Keys(Qt::CTRL | Qt::Key_V);
    QCOMPARE(SequenceCount(), 2);
    CSequence* pasted = SequenceAt(1);
    QCOMPARE(pasted->track, 4);
    QCOMPARE(pasted->startTick, 7680);
    QCOMPARE(pasted->endTick, 9600);
    QCOMPARE(pasted->firstEvent->tick, 7680);
    // Distances are kept: the second note lay 2400 - 1920 = 480 after the start, so it lands at
    // 7680 + 480 = 8160.
    QCOMPARE(pasted->lastEvent->tick, 8160);
    QCOMPARE(Item(kCommandUndo)->statusTip(), QStringLiteral("Annuler : Coller"));
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 1);
    // Cut: one step that takes the sequence away, and a paste brings it back at the pointer.
    song.SetSelectedTrack(-1);
    // The sequence is looked up and selected again, so the test does not rely on the old pointer
    // or flag surviving the undo.
    SequenceAt(0)->selected = 1;
    Keys(Qt::CTRL | Qt::Key_X);
    QCOMPARE(SequenceCount(), 0);
    TheEngine().SetPosition(0);
    Keys(Qt::CTRL | Qt::Key_V);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(SequenceAt(0)->track, 1);
    QCOMPARE(SequenceAt(0)->startTick, 0);
  }

  void notesPasteIntoTheEditedSequence() {
    CSong& song = TheSong();
    CSequence* s = MakeSequence(0, 0, 1920, {0, 480});
    s->selected = 1;
    MatrixEditor* editor = OpenMatrixEditor(Frame().Client(), AppWindowContext());
    QVERIFY(editor);
    Frame().Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
    static_cast<CObjectEventNote*>(s->lastEvent)->selected = 1;
    Frame().OnCommand(kCommandCopy);
    TheEngine().SetPosition(1800);
    Frame().OnCommand(kCommandPaste);
    // With the editor active the note joins the edited sequence and no new one is made.
    QCOMPARE(SequenceCount(), 1);
    const auto* note = static_cast<const CObjectEventNote*>(s->lastEvent);
    QCOMPARE(note->tick, 1800);
    QCOMPARE(note->endTick, 2040);
    QCOMPARE(int(note->velocity), 99);
    // The note ends at 1800 + 240 = 2040, beyond the old end of 1920.
    QCOMPARE(s->endTick, 2040);  // the sequence grew to hold it
    Frame().OnCommand(kCommandDelete);
    QCOMPARE(s->lastEvent->tick, 480);  // the pasted note was the selection
    // The paste and the delete make one step each, the copy none.
    QCOMPARE(song.history.StepCount(), size_t{2});
  }

  // With a volume lane shown under the notes, a cut takes the notes' volume changes with them
  // (not the modulation, whose lane is not shown) and the paste brings them back at the pointer.
  void notesBringTheShownLanesThroughTheClipboard() {
    CSong& song = TheSong();
    // Controller 7 gets a lane and controller 1 does not, which is the difference the cut is
    // tested on.
    song.controllerLanes = {LaneChoice{LaneKind::Controller, 7}};
    CSequence* s = MakeSequence(0, 0, 1920, {0, 480});
    for (const auto& [controller, tick] : {std::pair{7, 100}, std::pair{1, 200}}) {
      CObjectEventControlChange* change = song.AddControlChange(s);
      change->tick = tick;
      change->controller = controller;
      change->value = 64;
      // The event is indexed after its tick and controller are filled in.
      song.IndexControllerEvent(change, s->track);
    }
    s->selected = 1;
    MatrixEditor* editor = OpenMatrixEditor(Frame().Client(), AppWindowContext());
    QVERIFY(editor);
    Frame().Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
    QCOMPARE(song.controllerLanes.size(), size_t{1});
    // Selects just the notes. The control changes stay unselected, so the cut has to find them
    // through the shown lane.
    for (CObjectEvent* e = s->firstEvent; e; e = e->next) {
      if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = 1;
    }
    // Lists the control changes in list order as controller@tick, for example "7@100", so a wrong
    // order fails too.
    const auto controllers = [s] {
      QStringList list;
      for (const CObjectEvent* e = s->firstEvent; e; e = e->next) {
        if (e->GetStatus() == kStatusControlChange) {
          list << QStringLiteral("%1@%2").arg(static_cast<const CObjectEventControlChange*>(e)->controller).arg(e->tick);
        }
      }
      return list;
    };
    Frame().OnCommand(kCommandCut);
    QCOMPARE(controllers(), QStringList{"1@200"});
    QCOMPARE(s->firstEvent->GetStatus(), kStatusControlChange);  // no note left
    TheEngine().SetPosition(960);
    Frame().OnCommand(kCommandPaste);
    // The change lay 100 ticks after the first copied note at 0, so it returns at 960 + 100 =
    // 1060.
    QCOMPARE(controllers(), (QStringList{"1@200", "7@1060"}));
    // Notes and control changes go together in one step per command, so two undos restore
    // everything.
    QCOMPARE(song.history.StepCount(), size_t{2});
    Keys(Qt::CTRL | Qt::Key_Z);
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(controllers(), (QStringList{"7@100", "1@200"}));
    // The lanes were set on the global song and are emptied here. A failed check above returns
    // early and skips this.
    song.controllerLanes.clear();
  }

  void aFileFromAnotherProgramIsTakenAndADamagedOneRefused() {
    ClipboardContent clip;
    clip.kind = ClipKind::kEvents;
    clip.ticksPerQuarter = 96;  // the song counts 480
    clip.firstTrack = 2;
    // The note runs from 0 to 48 at 96 ticks a quarter, which is half a quarter, or 240 ticks in
    // the song.
    clip.events = {ClipEvent{0, 48, 50, 70, 0, kStatusNote}};
    std::vector<uint8_t> smf;
    QVERIFY(EncodeClipboardSmf(clip, smf));
    auto* mime = new QMimeData();
    mime->setData(QStringLiteral("audio/midi"), QByteArray(reinterpret_cast<const char*>(smf.data()), qsizetype(smf.size())));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    TheEngine().SetPosition(960);
    Frame().OnCommand(kCommandPaste);
    // With no editor open, pasted events get a sequence of their own, on the track named in the
    // clip.
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(SequenceAt(0)->track, 2);
    QCOMPARE(SequenceAt(0)->firstEvent->tick, 960);
    QCOMPARE(static_cast<CObjectEventNote*>(SequenceAt(0)->firstEvent)->endTick, 960 + 240);

    auto* damaged = new QMimeData();
    // Without its last five bytes the final track chunk is shorter than the length it declares.
    damaged->setData(QStringLiteral("audio/midi"), QByteArray(reinterpret_cast<const char*>(smf.data()), qsizetype(smf.size() - 5)));
    QGuiApplication::clipboard()->setMimeData(damaged);
    const size_t steps = TheSong().history.StepCount();
    Frame().OnCommand(kCommandPaste);
    QCOMPARE(SequenceCount(), 1);
    // The refusal leaves the song and its undo history alone and shows one message.
    QCOMPARE(TheSong().history.StepCount(), steps);
    QCOMPARE(fixture.platform->messages.size(), size_t{1});
    QVERIFY(fixture.platform->messages[0].text.contains(QStringLiteral("illisibles")));
  }

  void qInTheEditorQuantisesItsSelectedNotes() {
    CSequence* s = MakeSequence(0, 0, 1920, {0, 500});
    s->selected = 1;
    Keys(Qt::Key_Q);  // the arrangement: Q is no key of its
    QVERIFY(fixture.platform->modalDialogs.empty());
    MatrixEditor* editor = OpenMatrixEditor(Frame().Client(), AppWindowContext());
    QVERIFY(editor);
    Frame().Client()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
    Keys(Qt::Key_Q);  // nothing selected in the editor
    QVERIFY(fixture.platform->modalDialogs.empty());
    // The count runs from the start of the test, so it also shows that Q in the arrangement made
    // no beep.
    QCOMPARE(fixture.platform->beeps, 1);
    static_cast<CObjectEventNote*>(s->lastEvent)->selected = 1;
    // The answer has to be in place before the key, because the dialog runs while the key is
    // handled. It is accepted with the values it opens with.
    fixture.platform->AnswerModal([](QDialog& dialog) {
      dialog.accept();
      return dialog.result();
    });
    Keys(Qt::Key_Q);
    QCOMPARE(fixture.platform->modalDialogs, std::vector<QString>{QStringLiteral("QuantiseDialog")});
    // The sixteenth is 120 ticks, and 500 lies nearer to 480 than to 600.
    QCOMPARE(s->lastEvent->tick, 480);  // to the song's sixteenth grid
    QCOMPARE(s->firstEvent->tick, 0);
    QCOMPARE(Item(kCommandUndo)->statusTip(), QStringLiteral("Annuler : Quantiser"));
  }

  void transformTheSelectedSequences() {
    CSequence* s = MakeSequence(0, 0, 1920, {0, 500});
    s->selected = 1;
    fixture.platform->AnswerModal([](QDialog& dialog) {
      // The cast holds as long as the transform command opens no other dialog first.
      auto& transform = static_cast<TransformDialog&>(dialog);
      transform.SetKind(TransformKind::kTranspose);
      transform.SecondValue()->setValue(-1);  // an octave down
      transform.accept();
      return transform.result();
    });
    Frame().OnCommand(kCommandTransform);
    // Twelve semitones down from 64 gives 52. No note is selected, as the selected sequence stands
    // for its notes.
    QCOMPARE(int(static_cast<CObjectEventNote*>(s->firstEvent)->note), 52);
    QCOMPARE(int(static_cast<CObjectEventNote*>(s->lastEvent)->note), 52);
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(int(static_cast<CObjectEventNote*>(s->firstEvent)->note), 64);
  }

  void theEditorsGridListTheSnapSwitchAndShift() {
    CSong& song = TheSong();
    CSequence* s = MakeSequence(0, 0, 1920, {0});
    s->selected = 1;
    MatrixEditor* editor = OpenMatrixEditor(Frame().Client(), AppWindowContext());
    QVERIFY(editor);
    QComboBox* list = editor->GridList();
    // The list has groups of seven: straight values from 0, triplets from 7, dotted ones from 14.
    // The same place in each group is the same note value, so 3 is the eighth and 2 the quarter.
    QCOMPARE(list->itemText(7 + 3), QStringLiteral(" 8T"));
    QCOMPARE(list->itemText(14 + 2), QStringLiteral(" 4."));
    list->setCurrentIndex(7 + 3);
    QCOMPARE(song.GetNoteGrid(), 3);
    // Two thirds of an eighth: 240 * 2 / 3 = 160.
    QCOMPARE(song.NoteGridStep(), 160);
    list->setCurrentIndex(14 + 2);
    // A quarter and a half: 480 * 3 / 2 = 720.
    QCOMPARE(song.NoteGridStep(), 720);
    editor->SnapSwitch()->click();
    // With snapping off the step is a single tick. The second click brings the chosen grid back.
    QCOMPARE(song.NoteGridStep(), 1);
    editor->SnapSwitch()->click();
    list->setCurrentIndex(4);  // sixteenths, straight
    QCOMPARE(song.NoteGridStep(), 120);

    // A drag of the note by 30 pixels (144 ticks at 100 pixels a quarter): one sixteenth on the
    // grid, the whole way with Shift.
    QWidget* box = editor->Box();
    // Rows are 10 pixels high and count down from note 119, so note 64 gives -400 + 550 + 5 = 155,
    // the middle of its row. At 100 pixels a quarter the note is 50 pixels wide, so 12 falls
    // inside it.
    const QPoint note(12, -400 + (119 - 64) * 10 + 5);
    // Sends the event straight to the box, so it is handled before the call returns. A move
    // carries no button of its own, just the one held.
    auto mouse = [box](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                       Qt::KeyboardModifiers modifiers) {
      QMouseEvent event(type, QPointF(at), box->mapToGlobal(QPointF(at)), button, held, modifiers);
      QApplication::sendEvent(box, &event);
    };
    mouse(QEvent::MouseButtonPress, note, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    mouse(QEvent::MouseMove, note + QPoint(30, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(s->firstEvent->tick, 120);
    // The mouse is at the same place as before, so the modifier alone changes the result from 120
    // to 144.
    mouse(QEvent::MouseMove, note + QPoint(30, 0), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(s->firstEvent->tick, 144);
    mouse(QEvent::MouseButtonRelease, note + QPoint(30, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Both moves belong to one drag and make one undo step.
    QCOMPARE(song.history.StepCount(), size_t{1});
  }

  void ctrlKSplitsAtThePointer() {
    CSequence* s = MakeSequence(3, 0, 3840, {0, 1920});
    s->selected = 1;
    QCOMPARE(OpenMenuState(), QStringLiteral("XC-SQT-"));  // the pointer at 0 is on its edge
    // The closed menu has its items enabled, so the key reaches the command, which refuses with a
    // beep and changes nothing.
    Keys(Qt::CTRL | Qt::Key_K);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(fixture.platform->beeps, 1);
    // The pointer is now inside the sequence and exactly on the second note, which goes to the
    // right-hand part.
    TheEngine().SetPosition(1920);
    QCOMPARE(OpenMenuState(), QStringLiteral("XC-SQTK"));
    Keys(Qt::CTRL | Qt::Key_K);
    QCOMPARE(SequenceCount(), 2);
    QCOMPARE(SequenceAt(0)->endTick, 1920);
    QCOMPARE(SequenceAt(1)->startTick, 1920);
    QCOMPARE(SequenceAt(1)->track, 3);
    QCOMPARE(SequenceAt(1)->firstEvent->tick, 1920);
    QCOMPARE(Item(kCommandUndo)->statusTip(), QStringLiteral("Annuler : Diviser"));
    Keys(Qt::CTRL | Qt::Key_Z);
    QCOMPARE(SequenceCount(), 1);
    QCOMPARE(SequenceAt(0)->endTick, 3840);
  }
};

// Creates the QApplication that the widgets and the clipboard need, then runs the test slots.
QTEST_MAIN(SelectionCommandsTest)
#include "selection_commands_test.moc"
