#pragma once
// "Changement de signature": lists the song's time-signature changes by bar and sets, edits and
// removes them. The bar, numerator and denominator fields start at the bar of the position it
// was opened at with the signature in effect there; choosing a change in the list fills them
// from it. "Appliquer" sets the fields' signature at their bar, "Modifier" gives the chosen
// change the fields' bar and values, "Supprimer" removes it (the first change, at bar 1, is
// never moved nor removed). Each button press is one undo step. "Fermer" closes it.
#include <QDialog>

class CSong;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;

enum SignatureControl : int {
  kSignatureList = 1101,
  kSignatureBar = 1102,
  kSignatureNumerator = 1103,
  kSignatureDenominator = 1104,
  kSignatureApply = 1105,
  kSignatureEdit = 1106,
  kSignatureRemove = 1107,
  kSignatureClose = 1108,
};

// The list's line for a change at zero-based bar: "Mesure 5 : 3/4".
QString SignatureChangeText(int bar, int numerator, int denominator);

class SignatureDialog final : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidthDialogUnits = 230;
  static constexpr int kHeightDialogUnits = 130;

  SignatureDialog(QWidget* owner, CSong& song, int positionTick);

  QListWidget* List() const { return list; }
  QSpinBox* BarField() const { return bar; }
  QSpinBox* NumeratorField() const { return numerator; }
  QComboBox* DenominatorField() const { return denominator; }
  QPushButton* Button(int id) const;

  // The buttons' work (the buttons call them; tests may too). 1 when the song changed.
  int Apply();
  int EditChosen();
  int RemoveChosen();

private:
  void Refill(int selectBar);
  void ShowChosen();
  void UpdateButtons();
  int ChosenBar() const;  // zero-based bar of the chosen change, -1 when none is chosen

  CSong& song;
  QListWidget* list = nullptr;
  QSpinBox* bar = nullptr;
  QSpinBox* numerator = nullptr;
  QComboBox* denominator = nullptr;
};

// Runs the dialog modally through the platform services; returns its result.
int RunSignatureDialog(QWidget* owner, CSong& song, int positionTick);
