// + and − in the matrix grid: the selected notes' velocity by one (Ctrl: ten), one undo step
// each, the other notes untouched, and nothing through the frame's shortcuts.
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "model/events.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_view.h"

class MatrixVelocityKeysTest : public QObject {
  Q_OBJECT

private slots:
  void plusAndMinusChangeTheSelectedVelocities() {
    CSong& song = TheSong();
    song.Reset();
    SequenceHeader header;
    header.endTick = 4 * song.GetTicksPerQuarter();
    CSequence* sequence = song.AddSequence(header);
    CObjectEventNote* chosen = song.AddNote(sequence);
    chosen->endTick = 100;
    chosen->note = 60;
    chosen->velocity = 100;
    chosen->selected = 1;
    CObjectEventNote* other = song.AddNote(sequence);
    other->endTick = 100;
    other->note = 64;
    other->velocity = 50;
    MatrixView view;
    view.sequence = sequence;
    MatrixBox box(view, WindowContext{song, TheEngine(), TheSettings(), TheShellHandles()}, nullptr);
    box.resize(400, 300);
    box.show();
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Plus);
    QTest::keyClick(&box, Qt::Key_Plus, Qt::ShiftModifier);  // + is shifted on many layouts
    QTest::keyClick(&box, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(int(chosen->velocity), 92);
    QCOMPARE(int(other->velocity), 50);
    // Undo gives the sequence's notes back as they were before the last press.
    QCOMPARE(song.history.Undo(song), 1);
    auto velocityOf = [&song](int pitch) {
      for (const CObjectEvent* e = song.GetLists()->sequenceHead->firstEvent; e != nullptr; e = e->next) {
        if (e->GetStatus() == kStatusNote && static_cast<const CObjectEventNote*>(e)->note == pitch)
          return int(static_cast<const CObjectEventNote*>(e)->velocity);
      }
      return -1;
    };
    QCOMPARE(velocityOf(60), 102);
    QCOMPARE(velocityOf(64), 50);
    // At the top the velocity stays at 127.
    view.sequence = song.GetLists()->sequenceHead;
    for (int i = 0; i < 4; ++i) QTest::keyClick(&box, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(velocityOf(60), 127);
    song.Clear();
  }
};

QTEST_MAIN(MatrixVelocityKeysTest)
#include "matrix_velocity_keys_test.moc"
