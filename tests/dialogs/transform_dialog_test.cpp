// The transform dialog: each transform shows the values it takes, a transposition counts its
// octaves, a preview is taken back by Annuler and OK keeps one step.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <cstring>

#include "dialogs/transform_dialog.h"
#include "model/song.h"
#include "ui/scripted_platform_services.h"

// Runs the transform dialog on a song with one sequence holding one selected note, which init
// rebuilds before each test. The first test checks which fields each transform shows and how they
// combine into options. The second follows the note itself through a preview, a cancel and an
// accepted run, since the dialog changes the song while it is still open. History and modified
// flag are cleared after the setup, so what they show later comes from the dialog.
class TransformDialogTest : public QObject {
  Q_OBJECT
  CSong song;
  CSequence* sequence = nullptr;
  // Looks up the first event at each call instead of keeping a pointer across edits. The cast
  // holds because init adds a note and nothing else.
  const CObjectEventNote* Note() const { return static_cast<const CObjectEventNote*>(sequence->firstEvent); }

private slots:
  void init() {
    song.Reset();
    SequenceHeader header;
    header.endTick = 1920;
    std::strcpy(header.name, "Jeu");
    sequence = song.AddSequence(header);
    CObjectEventNote* note = song.AddNote(sequence);
    note->tick = 0;
    note->endTick = 480;
    note->note = 60;
    note->velocity = 90;
    note->selected = 1;
    song.history.Clear();
    song.SetModified(0);
  }

  void valuesFollowTheChosenTransform() {
    TransformDialog dialog(nullptr, song, sequence, {});
    // Qt reports the children of a hidden window as not visible, so the checks on isVisible need
    // the dialog shown.
    dialog.show();
    QCOMPARE(dialog.KindList()->count(), kTransformKindCount);
    QCOMPARE(dialog.FirstLabel()->text(), QStringLiteral("Demi-tons :"));
    QCOMPARE(dialog.SecondLabel()->text(), QStringLiteral("Octaves :"));
    QVERIFY(!dialog.Seed()->isVisible());
    dialog.SetKind(TransformKind::kHumanise);
    QVERIFY(dialog.Seed()->isVisible());
    QVERIFY(dialog.SecondValue()->isVisible());
    dialog.SetKind(TransformKind::kReverse);
    QVERIFY(!dialog.FirstValue()->isVisible());
    QVERIFY(!dialog.SecondValue()->isVisible());
    dialog.SetKind(TransformKind::kTranspose);
    dialog.FirstValue()->setValue(-2);
    dialog.SecondValue()->setValue(1);
    // One octave up and two semitones down: 12 - 2 = 10.
    QCOMPARE(dialog.Options().first, 10);
  }

  void previewThenCancelThenOk() {
    TransformDialog dialog(nullptr, song, sequence, {});
    dialog.SetKind(TransformKind::kVelocitySet);
    dialog.FirstValue()->setValue(33);
    dialog.PreviewButton()->click();
    QCOMPARE(int(Note()->velocity), 33);
    dialog.reject();
    QCOMPARE(int(Note()->velocity), 90);
    QCOMPARE(song.GetModified(), 0);
    // Cancelling takes the preview back without leaving it as something to redo.
    QCOMPARE(song.history.CanRedo(), 0);

    ScriptedPlatformServices platform;
    platform.AnswerModal([](QDialog& shown) {
      auto& transform = static_cast<TransformDialog&>(shown);
      transform.SetKind(TransformKind::kLengthScale);
      transform.FirstValue()->setValue(50);
      // Preview followed by OK must scale only once: 50 percent of 480 ticks is 240, where a
      // second pass would give 120.
      transform.PreviewButton()->click();
      transform.accept();
      return transform.result();
    });
    QCOMPARE(RunTransformDialog(nullptr, song, sequence, {}), 1);
    QCOMPARE(Note()->endTick, 240);
    QCOMPARE(song.history.StepCount(), size_t{1});
    QCOMPARE(QString::fromStdString(song.history.UndoName()), QStringLiteral("Transformer"));
  }
};

QTEST_MAIN(TransformDialogTest)
#include "transform_dialog_test.moc"
