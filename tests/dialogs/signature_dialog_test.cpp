// The signature dialog: the fields it starts with, the list of changes, and the edits its
// buttons make, each one undo step.
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "dialogs/signature_dialog.h"
#include "model/signature_changes.h"
#include "model/song.h"
#include "ui/scripted_platform_services.h"

namespace {

// The row texts come back in list order, so one comparison checks wording, order and number of
// rows together.
QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

// Bars count from 1 here, as the field shows them, while SignatureChange counts from 0. The
// denominator is looked up by its item data because row and value differ: 8 sits in row 3. A value
// that is not in the list gives index -1, which clears the choice.
void Fill(SignatureDialog& dialog, int bar, int numerator, int denominator) {
  dialog.BarField()->setValue(bar);
  dialog.NumeratorField()->setValue(numerator);
  dialog.DenominatorField()->setCurrentIndex(dialog.DenominatorField()->findData(denominator));
}

}  // namespace

// Each test drives a SignatureDialog over the shared song, then reads the outcome from the
// dialog's list and the song's history. Qt Test runs init before each test and each data row, so
// no edit carries over.
class SignatureDialogTest : public QObject {
  Q_OBJECT

  CSong song;

private slots:
  void init() {
    song.Reset();
    // Bar index 4 is the fifth bar. Together with the 4/4 that Reset leaves at bar 0, the song
    // starts with two changes.
    SetSignatureChange(song, {4, 3, 4});
    // Cleared after the setup, so that StepCount counts only the steps made through the dialog.
    song.history.Clear();
    song.SetModified(0);
  }

  void startsAtThePositionsBarWithTheSignatureInEffect_data() {
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    const int q = 480;  // the new song's resolution
    QTest::newRow("start") << 0 << 1 << 4 << 4;
    // 9 * 480 = 4320 ticks, and a 4/4 bar lasts 1920: two full bars and one beat, so bar 3.
    QTest::newRow("inside bar 3") << 9 * q << 3 << 4 << 4;
    // The four 4/4 bars end at tick 7680. The remaining 1920 ticks hold one 3/4 bar of 1440 and
    // 480 more, so bar 6.
    QTest::newRow("after the change") << 20 * q << 6 << 3 << 4;
  }
  void startsAtThePositionsBarWithTheSignatureInEffect() {
    QFETCH(int, tick);
    QFETCH(int, bar);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    // The ticks in the data rows are built on 480 per quarter and would fall in other bars at
    // another resolution.
    QCOMPARE(song.GetTicksPerQuarter(), 480);
    SignatureDialog dialog(nullptr, song, tick);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Changement de signature"));
    QCOMPARE(dialog.BarField()->value(), bar);
    QCOMPARE(dialog.NumeratorField()->value(), numerator);
    QCOMPARE(dialog.DenominatorField()->currentData().toInt(), denominator);
    QCOMPARE(Lines(dialog.List()), (QStringList{"Mesure 1 : 4/4", "Mesure 5 : 3/4"}));
    QCOMPARE(dialog.List()->currentRow(), -1);
    QVERIFY(!dialog.Button(kSignatureEdit)->isEnabled());
    QVERIFY(!dialog.Button(kSignatureRemove)->isEnabled());
    QStringList denominators;
    for (int i = 0; i < dialog.DenominatorField()->count(); ++i) denominators << dialog.DenominatorField()->itemText(i);
    QCOMPARE(denominators, (QStringList{"1", "2", "4", "8", "16", "32", "64"}));
    for (int id : {kSignatureApply, kSignatureEdit, kSignatureRemove, kSignatureClose}) QVERIFY(dialog.Button(id));
  }

  // Appliquer sets at the fields' bar; choosing a change fills the fields; Modifier moves it;
  // Supprimer removes it. Each is one step that undo takes back.
  void buttonsSetEditAndRemoveOneStepEach() {
    ScriptedPlatformServices platform;
    SignatureDialog dialog(nullptr, song, 0);
    Fill(dialog, 9, 6, 8);
    QTest::mouseClick(dialog.Button(kSignatureApply), Qt::LeftButton);
    QCOMPARE(Lines(dialog.List()), (QStringList{"Mesure 1 : 4/4", "Mesure 5 : 3/4", "Mesure 9 : 6/8"}));
    QCOMPARE(dialog.List()->currentRow(), 2);
    QCOMPARE(song.history.StepCount(), size_t{1});
    QCOMPARE(song.GetModified(), 1);

    dialog.List()->setCurrentRow(1);
    QCOMPARE(dialog.BarField()->value(), 5);
    QCOMPARE(dialog.NumeratorField()->value(), 3);
    QVERIFY(dialog.Button(kSignatureRemove)->isEnabled());
    // Filled after the row is chosen, because choosing a row overwrites the fields.
    Fill(dialog, 7, 5, 4);
    QTest::mouseClick(dialog.Button(kSignatureEdit), Qt::LeftButton);
    QCOMPARE(Lines(dialog.List()), (QStringList{"Mesure 1 : 4/4", "Mesure 7 : 5/4", "Mesure 9 : 6/8"}));
    // The move from bar 5 to bar 7 counts as one step, although one bar loses its change and
    // another gains it.
    QCOMPARE(song.history.StepCount(), size_t{2});

    dialog.List()->setCurrentRow(2);
    QTest::mouseClick(dialog.Button(kSignatureRemove), Qt::LeftButton);
    QCOMPARE(Lines(dialog.List()), (QStringList{"Mesure 1 : 4/4", "Mesure 7 : 5/4"}));
    QCOMPARE(song.history.StepCount(), size_t{3});

    // The first change keeps its bar: it may be given other values, not removed nor moved.
    dialog.List()->setCurrentRow(0);
    QVERIFY(!dialog.Button(kSignatureRemove)->isEnabled());
    Fill(dialog, 3, 2, 2);
    // Bar 3 would move the first change, so the edit returns 0, beeps once and adds no step.
    QCOMPARE(dialog.EditChosen(), 0);
    QCOMPARE(platform.beeps, 1);
    QCOMPARE(song.history.StepCount(), size_t{3});
    Fill(dialog, 1, 2, 2);
    QCOMPARE(dialog.EditChosen(), 1);
    QCOMPARE(Lines(dialog.List()), (QStringList{"Mesure 1 : 2/2", "Mesure 7 : 5/4"}));

    // Four steps to take back: the set at bar 9, the move to bar 7, the removal and the edit of
    // bar 1.
    for (int i = 0; i < 4; ++i) QCOMPARE(song.history.Undo(song), 1);
    QCOMPARE(ListSignatureChanges(song), (std::vector<SignatureChange>{{0, 4, 4}, {4, 3, 4}}));
    QCOMPARE(song.GetModified(), 0);
  }

  void closeEndsTheDialog() {
    ScriptedPlatformServices platform;
    // Stays -1 if the modal handler never runs, which the comparison with 1 below then catches.
    int result = -1;
    platform.AnswerModal([&](QDialog& dialog) {
      auto& signature = static_cast<SignatureDialog&>(dialog);
      Fill(signature, 2, 7, 8);
      QTest::mouseClick(signature.Button(kSignatureApply), Qt::LeftButton);
      QTest::mouseClick(signature.Button(kSignatureClose), Qt::LeftButton);
      result = dialog.result();
      return dialog.result();
    });
    QCOMPARE(RunSignatureDialog(nullptr, song, 0), 1);
    QCOMPARE(result, 1);
    QCOMPARE(ListSignatureChanges(song), (std::vector<SignatureChange>{{0, 4, 4}, {1, 7, 8}, {4, 3, 4}}));
  }
};

QTEST_MAIN(SignatureDialogTest)
#include "signature_dialog_test.moc"
