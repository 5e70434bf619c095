// The tempo editor's box from the keyboard: Left/Right select the tempo changes in turn,
// Up/Down and Page Up/Down change the selected one, each change one undo step.
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "model/events.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "views/editors/tempo_editor_box.h"

// Sends key clicks to a TempoEditorBox and checks which tempo change of the song's list is
// selected and what its tempo becomes. SelectedBpm walks the list from its head, and BpmAt asks
// the song for the tempo in effect at a tick. Both read the shared TheSong, so the test resets it
// first and clears it at the end.
class TempoKeysTest : public QObject {
  Q_OBJECT

  static int SelectedBpm() {
    for (const CObjectEvent* e = TheSong().GetLists()->tempoHead; e != nullptr; e = e->next) {
      const auto* t = static_cast<const CObjectMetaEventTempo*>(e);
      if (t->selected) return t->bpm;
    }
    return -1;
  }
  static int BpmAt(int tick) { return TheSong().GetTempoAt(tick); }

private slots:
  void arrowsSelectAndChangeTempos() {
    CSong& song = TheSong();
    song.Reset();
    const int bar = 4 * song.GetTicksPerQuarter();
    song.SetTempo(bar, 90);
    song.SetTempo(2 * bar, 140);
    // With no tempo selected, the first Right has to pick the one at tick 0 instead of stepping on
    // from an earlier selection.
    for (CObjectEvent* e = song.GetLists()->tempoHead; e != nullptr; e = e->next) static_cast<CObjectMetaEventTempo*>(e)->selected = 0;
    TempoView view;
    TempoEditorBox box(view, nullptr, AppWindowContext());
    box.resize(600, 330);
    box.show();
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Right);  // none selected: the first
    QCOMPARE(SelectedBpm(), song.GetTempoAt(0));
    QTest::keyClick(&box, Qt::Key_Right);
    QTest::keyClick(&box, Qt::Key_Right);
    QCOMPARE(SelectedBpm(), 140);
    QTest::keyClick(&box, Qt::Key_Right);  // the last stays
    QCOMPARE(SelectedBpm(), 140);
    QTest::keyClick(&box, Qt::Key_Left);
    QCOMPARE(SelectedBpm(), 90);
    QTest::keyClick(&box, Qt::Key_Up);
    QTest::keyClick(&box, Qt::Key_PageUp);
    // From 90, Up gives 91 and Page Up 101; the two undos step back through 91 to 90.
    QCOMPARE(BpmAt(bar), 101);
    QCOMPARE(BpmAt(2 * bar), 140);
    QCOMPARE(song.history.Undo(song), 1);
    QCOMPARE(BpmAt(bar), 91);
    QCOMPARE(song.history.Undo(song), 1);
    QCOMPARE(BpmAt(bar), 90);
    song.Clear();
  }
};

QTEST_MAIN(TempoKeysTest)
#include "tempo_keys_test.moc"
