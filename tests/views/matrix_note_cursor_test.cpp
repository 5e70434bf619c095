// The matrix grid's note cursor: Alt+arrows walk the notes in time and in pitch (Shift adds to
// the selection) without taking the plain arrows' moves or the frame's Ctrl+arrows, Shift+Left
// and Shift+Right change the selected notes' length by the grid as one undo step, and the
// editor scrolls to a note the cursor reaches off screen.
#include <QScrollBar>
#include <QtTest>
#include <memory>
#include <set>

#include "engine/midi_engine.h"
#include "model/events.h"
#include "views/editors/matrix_view.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/shell_handles.h"
#include "views/accessibility/accessibility_factory.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"
#include "views/editors/matrix_note_cursor.h"

namespace {

CObjectEventNote* AddNote(CSong& song, CSequence* sequence, int tick, int length, int pitch) {
  CObjectEventNote* note = song.AddNote(sequence);
  note->tick = tick;
  note->endTick = tick + length;
  note->note = pitch;
  note->velocity = 100;
  return note;
}

std::set<int> SelectedPitches(const CSequence* sequence) {
  std::set<int> pitches;
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() == kStatusNote && static_cast<const CObjectEventNote*>(e)->selected) {
      pitches.insert(static_cast<const CObjectEventNote*>(e)->note);
    }
  }
  return pitches;
}

}  // namespace

class MatrixNoteCursorTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    InstallAccessibleViews();  // the announcements run too
    LoadShellResources(TheShellHandles());
  }

  void altArrowsWalkTheNotes() {
    CSong& song = TheSong();
    song.Reset();
    SequenceHeader header;
    header.endTick = 16 * song.GetTicksPerQuarter();
    CSequence* sequence = song.AddSequence(header);
    // Out of time order in the list on purpose: a chord 60+64 at 0, then 62, then 55.
    AddNote(song, sequence, 96, 48, 62);
    AddNote(song, sequence, 0, 48, 60);
    AddNote(song, sequence, 192, 48, 55);
    AddNote(song, sequence, 0, 48, 64);
    MatrixView view;
    view.sequence = sequence;
    MatrixBox box(view, WindowContext{song, TheEngine(), TheSettings(), TheShellHandles()}, nullptr);
    box.resize(600, 1300);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    QVERIFY(box.hasFocus());
    MatrixNoteCursor* cursor = NoteCursorOf(&box);
    QVERIFY(cursor != nullptr);
    QVERIFY(cursor->Note() == nullptr);
    struct Step {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      int pitch;             // the cursor's note after the key
      std::set<int> chosen;  // the selected notes after it
    };
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers altShift = Qt::AltModifier | Qt::ShiftModifier;
    const Step steps[] = {
        {Qt::Key_Right, alt, 60, {60}},            // from nothing: the first note in time
        {Qt::Key_Right, alt, 64, {64}},            // the chord's upper note comes next
        {Qt::Key_Right, alt, 62, {62}},
        {Qt::Key_Right, alt, 55, {55}},
        {Qt::Key_Right, alt, 55, {55}},            // the last: stays
        {Qt::Key_Left, alt, 62, {62}},
        {Qt::Key_Up, alt, 64, {64}},               // the only one above
        {Qt::Key_Down, alt, 60, {60}},             // nearest in time first: the chord's 60, not 62
        {Qt::Key_Down, alt, 55, {55}},
        {Qt::Key_Down, alt, 55, {55}},             // none below: stays
        {Qt::Key_Left, altShift, 62, {55, 62}},    // Shift adds
        {Qt::Key_Left, altShift, 64, {55, 62, 64}},
    };
    for (const Step& step : steps) {
      QTest::keyClick(&box, step.key, step.modifiers);
      QVERIFY(cursor->Note() != nullptr);
      QCOMPARE(int(cursor->Note()->note), step.pitch);
      QCOMPARE(SelectedPitches(sequence), step.chosen);
    }
    // The dotted mark shows for the keyboard; a mouse press takes it away.
    const QWidget* mark = nullptr;
    for (const QWidget* child : box.findChildren<QWidget*>()) {
      if (child->testAttribute(Qt::WA_TransparentForMouseEvents)) mark = child;
    }
    QVERIFY(mark != nullptr && mark->isVisible());
    QVERIFY(mark->geometry().contains(QPoint(box.TickToX(0) + 5, view.offsetY + (119 - 64) * 10 + 5)));
    // A click on the 62 makes it the cursor's note: Alt+Right goes on to the 55.
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(box.TickToX(100), view.offsetY + (119 - 62) * 10 + 5));
    QVERIFY(!mark->isVisible());
    QCOMPARE(SelectedPitches(sequence), std::set<int>{62});
    QTest::keyClick(&box, Qt::Key_Right, alt);
    QCOMPARE(int(cursor->Note()->note), 55);
    // The plain arrows still move the selected notes; Ctrl+arrows are left to the frame.
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(SelectedPitches(sequence), std::set<int>{56});
    QKeyEvent barStep(QEvent::ShortcutOverride, Qt::Key_Right, Qt::ControlModifier);
    barStep.ignore();
    QApplication::sendEvent(&box, &barStep);
    QVERIFY(!barStep.isAccepted());
    // The cursor's note deleted: it is no longer answered, and the walk starts again.
    QTest::keyClick(&box, Qt::Key_Delete);
    QVERIFY(cursor->Note() == nullptr);
    QTest::keyClick(&box, Qt::Key_Right, alt);
    QCOMPARE(int(cursor->Note()->note), 60);
    song.Clear();
  }

  void shiftArrowsChangeTheLengthByTheGrid() {
    CSong& song = TheSong();
    song.Reset();
    song.SetNoteGrid(3);  // eighths
    const int eighth = song.GetTicksPerQuarter() / 2;
    SequenceHeader header;
    header.endTick = 4 * song.GetTicksPerQuarter();
    CSequence* sequence = song.AddSequence(header);
    song.SetSongEnd(header.endTick);
    CObjectEventNote* a = AddNote(song, sequence, 0, eighth, 60);
    CObjectEventNote* b = AddNote(song, sequence, 3 * song.GetTicksPerQuarter(), 3 * eighth, 62);
    CObjectEventNote* other = AddNote(song, sequence, 0, eighth, 67);
    a->selected = 1;
    b->selected = 1;
    MatrixView view;
    view.sequence = sequence;
    MatrixBox box(view, WindowContext{song, TheEngine(), TheSettings(), TheShellHandles()}, nullptr);
    box.resize(600, 300);
    box.show();
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(a->endTick - a->tick, 3 * eighth);
    QCOMPARE(b->endTick - b->tick, 5 * eighth);
    QCOMPARE(other->endTick - other->tick, eighth);
    QCOMPARE(a->tick, 0);  // the starts stay
    // The song end grew to hold the longer note.
    QCOMPARE(song.GetSongEnd(), b->endTick);
    // Shortening stops for all once one would vanish: a may go to one eighth, not to none.
    for (int i = 0; i < 4; ++i) QTest::keyClick(&box, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(a->endTick - a->tick, eighth);
    QCOMPARE(b->endTick - b->tick, 3 * eighth);
    // Each press is one undo step: the last one that changed anything was a shortening.
    QCOMPARE(song.history.Undo(song), 1);
    const CSequence* restored = song.GetLists()->sequenceHead;
    int lengthOf60 = -1;
    for (const CObjectEvent* e = restored->firstEvent; e != nullptr; e = e->next) {
      const auto* n = static_cast<const CObjectEventNote*>(e);
      if (e->GetStatus() == kStatusNote && n->note == 60) lengthOf60 = n->endTick - n->tick;
    }
    QCOMPARE(lengthOf60, 2 * eighth);
    song.Clear();
  }

  void theEditorScrollsToTheNoteReached() {
    CSong& song = TheSong();
    song.Reset();
    const int ppq = song.GetTicksPerQuarter();
    SequenceHeader header;
    header.endTick = 400 * ppq;
    CSequence* sequence = song.AddSequence(header);
    song.SetSongEnd(header.endTick);
    AddNote(song, sequence, 0, ppq, 60);
    AddNote(song, sequence, 300 * ppq, ppq, 20);  // far right and low
    auto record = std::make_unique<MatrixView>();
    record->sequence = sequence;
    MatrixEditor editor(std::move(record), WindowContext{song, TheEngine(), TheSettings(), TheShellHandles()});
    editor.resize(500, 400);
    editor.show();
    MatrixBox* box = editor.Box();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(box, Qt::Key_Right, Qt::AltModifier);
    const CObjectEventNote* far = NoteCursorOf(box)->Note();
    QVERIFY(far != nullptr && far->note == 20);
    const int left = box->TickToX(far->tick);
    const int top = editor.View().offsetY + (119 - 20) * 10 + 1;
    QVERIFY2(left >= 0 && left < box->width(), qPrintable(QString::number(left)));
    QVERIFY2(top >= 0 && top + 10 <= box->height(), qPrintable(QString::number(top)));
    // The bars show where the view went.
    QVERIFY(editor.HorizontalBar()->value() > 0);
    song.Clear();
  }
};

QTEST_MAIN(MatrixNoteCursorTest)
#include "matrix_note_cursor_test.moc"
