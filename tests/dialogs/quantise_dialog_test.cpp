// The quantise dialog: its grid list with triplets and dotted values, a preview that the editors
// show and Annuler takes back, and OK kept as one step.
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <cstring>

#include "dialogs/quantise_dialog.h"
#include "files/qrl_file.h"
#include "model/song.h"
#include "ui/scripted_platform_services.h"

namespace {

std::vector<uint8_t> Bytes(const CSong& song) {
  std::vector<uint8_t> bytes;
  SaveSongBytes(song, bytes);
  return bytes;
}

}  // namespace

class QuantiseDialogTest : public QObject {
  Q_OBJECT
  CSong song;
  CSequence* sequence = nullptr;
  int refreshes = 0;
  // Undo gives the sequence its kept events back: the note is looked up each time.
  int NoteTick() const { return sequence->firstEvent->tick; }

private slots:
  void init() {
    song.Reset();
    SequenceHeader header;
    header.track = 0;
    header.endTick = 1920;
    std::strcpy(header.name, "Jeu");
    sequence = song.AddSequence(header);
    CObjectEventNote* note = song.AddNote(sequence);
    note->tick = 130;  // a sixteenth and a bit: 120 at 480 a quarter
    note->endTick = 400;
    note->selected = 1;
    song.history.Clear();
    song.SetModified(0);
    refreshes = 0;
  }

  void gridListHoldsEveryValueWithTripletsAndDotted() {
    QuantiseDialog dialog(nullptr, song, sequence, {});
    QComboBox* grid = dialog.GridList();
    QCOMPARE(grid->count(), 21);
    QCOMPARE(grid->itemText(0), QStringLiteral(" 1/1"));
    QCOMPARE(grid->itemText(10), QStringLiteral(" 1/8 triolet"));
    QCOMPARE(grid->itemText(11), QStringLiteral(" 1/8 pointée"));
    QCOMPARE(grid->itemText(18), QStringLiteral(" 1/64"));
    QuantiseOptions options;
    options.grid = {5, GridFeel::kTriplet};
    options.moves = QuantiseMoves::kWholeNotes;
    options.strength = 75;
    options.swing = 20;
    options.window = 40;
    dialog.SetOptions(options);
    const QuantiseOptions read = dialog.Options();
    QCOMPARE(read.grid.exponent, 5);
    QCOMPARE(read.grid.feel, GridFeel::kTriplet);
    QCOMPARE(read.moves, QuantiseMoves::kWholeNotes);
    QCOMPARE(read.strength, 75);
    QCOMPARE(read.swing, 20);
    QCOMPARE(read.window, 40);
  }

  void previewShowsTheResultAndCancelTakesItBack() {
    const std::vector<uint8_t> before = Bytes(song);
    QuantiseDialog dialog(nullptr, song, sequence, [this] { ++refreshes; });
    dialog.SetOptions(QuantiseOptions{});  // sixteenths, starts
    dialog.PreviewButton()->click();
    QCOMPARE(NoteTick(), 120);
    QVERIFY(refreshes > 0);
    // Another preview replaces the first instead of adding to it.
    dialog.Strength()->setValue(50);
    dialog.PreviewButton()->click();
    QCOMPARE(NoteTick(), 125);
    dialog.reject();
    QCOMPARE(NoteTick(), 130);
    QVERIFY(Bytes(song) == before);
    QCOMPARE(song.GetModified(), 0);
    QCOMPARE(song.history.CanRedo(), 0);  // a withdrawn preview is nothing to do again
    QCOMPARE(song.history.StepCount(), size_t{0});
  }

  void okKeepsOneStep() {
    ScriptedPlatformServices platform;
    platform.AnswerModal([](QDialog& dialog) {
      auto& quantise = static_cast<QuantiseDialog&>(dialog);
      quantise.PreviewButton()->click();
      quantise.Strength()->setValue(100);
      quantise.accept();
      return quantise.result();
    });
    QCOMPARE(RunQuantiseDialog(nullptr, song, sequence, NoteGrid{3, GridFeel::kStraight}, {}), 1);
    QCOMPARE(NoteTick(), 240);  // eighths, from the grid handed in
    QCOMPARE(song.history.StepCount(), size_t{1});
    QCOMPARE(QString::fromStdString(song.history.UndoName()), QStringLiteral("Quantiser"));
    QCOMPARE(platform.modalDialogs, std::vector<QString>{QStringLiteral("QuantiseDialog")});
  }
};

QTEST_MAIN(QuantiseDialogTest)
#include "quantise_dialog_test.moc"
