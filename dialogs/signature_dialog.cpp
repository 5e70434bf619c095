/*
 * Edits a song's time-signature changes directly: a button press goes to the model at once, inside
 * a history step, and the list is then read back from the song. The fields supply the values to
 * set, while the list's current row says which change is edited or removed. Bars are zero-based in
 * the model and in the list items' data but one-based in the bar field and the list's text, so a 1
 * is added or taken off wherever the two meet. A refused change beeps and leaves the list and
 * fields as they were.
 */
#include "dialogs/signature_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "dialogs/dialog_units.h"
#include "model/edit_history.h"
#include "model/signature_changes.h"
#include "model/song.h"
#include "ui/platform_services.h"

namespace {

// Entry n is 2^n, which lets the constructor use a signature's second byte directly as a list
// index. Keep the order and leave no gap.
constexpr int kDenominators[] = {1, 2, 4, 8, 16, 32, 64};

}  // namespace

QString SignatureChangeText(int bar, int numerator, int denominator) {
  return QStringLiteral("Mesure %1 : %2/%3").arg(bar + 1).arg(numerator).arg(denominator);
}

SignatureDialog::SignatureDialog(QWidget* owner, CSong& songToEdit, int positionTick)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      song(songToEdit) {
  setObjectName(QStringLiteral("SignatureDialog"));
  setWindowTitle(QStringLiteral("Changement de signature"));
  setFont(QApplication::font());
  const DialogUnits units(font());
  setFixedSize(units.Rect(0, 0, kWidthDialogUnits, kHeightDialogUnits).size());

  auto name = [](QWidget* widget, int id) {
    widget->setObjectName(QStringLiteral("control%1").arg(id));
    widget->setProperty("childId", id);
  };
  auto label = [&](const char* text, int x, int y) {
    auto* item = new QLabel(QString::fromUtf8(text), this);
    item->setGeometry(units.Rect(x, y, 62, 10));
  };
  // Keeps the planned width but lets the height grow to what the desktop's style asks for.
  auto fit = [](QWidget* widget, const QRect& place) {
    widget->setGeometry(place.x(), place.y(), place.width(), std::max(place.height(), widget->sizeHint().height()));
  };

  label("Changements :", 5, 4);
  list = new QListWidget(this);
  name(list, kSignatureList);
  list->setGeometry(units.Rect(5, 15, 100, 110));

  label("Mesure :", 112, 17);
  bar = new QSpinBox(this);
  name(bar, kSignatureBar);
  bar->setRange(1, kMaxSignatureBar + 1);
  fit(bar, units.Rect(177, 15, 46, 12));
  label("Num\xC3\xA9rateur :", 112, 33);
  numerator = new QSpinBox(this);
  name(numerator, kSignatureNumerator);
  numerator->setRange(1, kMaxSignatureNumerator);
  fit(numerator, units.Rect(177, 31, 46, 12));
  label("D\xC3\xA9nominateur :", 112, 49);
  denominator = new QComboBox(this);
  name(denominator, kSignatureDenominator);
  for (int d : kDenominators) denominator->addItem(QString::number(d), d);
  fit(denominator, units.Rect(177, 47, 46, 12));

  auto button = [&](int id, const char* text, int y) {
    auto* item = new QPushButton(QString::fromUtf8(text), this);
    name(item, id);
    // An auto-default button becomes the default when it gets the focus, and Enter would then
    // press it. Turning this off keeps "Appliquer" as the default.
    item->setAutoDefault(false);
    item->setGeometry(units.Rect(145, y, 60, 14));
    return item;
  };
  QPushButton* apply = button(kSignatureApply, "Appliquer", 64);
  apply->setDefault(true);
  QPushButton* edit = button(kSignatureEdit, "Modifier", 80);
  QPushButton* remove = button(kSignatureRemove, "Supprimer", 96);
  QPushButton* close = button(kSignatureClose, "Fermer", 114);
  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(edit, &QPushButton::clicked, this, [this] { EditChosen(); });
  connect(remove, &QPushButton::clicked, this, [this] { RemoveChosen(); });
  // The other buttons have already changed the song, so closing stores nothing and takes nothing
  // back.
  connect(close, &QPushButton::clicked, this, [this] { done(1); });
  connect(list, &QListWidget::currentRowChanged, this, [this] {
    ShowChosen();
    UpdateButtons();
  });

  // The fields start at the bar of the position, with the signature in effect there.
  const int tick = std::max(0, positionTick);
  // 4/4 stands if the call leaves the bytes alone. The second byte is the denominator's power of
  // two: {3, 3} shows as 3/8, since entry 3 of the list is 8, and a power above 6 shows as 64.
  uint8_t bytes[4] = {4, 2, 24, 8};
  song.GetTimeSignatureAt(tick, bytes);
  bar->setValue(std::clamp(song.TickToBar(tick), 0, kMaxSignatureBar) + 1);
  numerator->setValue(std::clamp<int>(bytes[0], 1, kMaxSignatureNumerator));
  denominator->setCurrentIndex(std::min<int>(bytes[1], 6));
  Refill(-1);
}

QPushButton* SignatureDialog::Button(int id) const {
  return findChild<QPushButton*>(QStringLiteral("control%1").arg(id), Qt::FindDirectChildrenOnly);
}

void SignatureDialog::Refill(int selectBar) {
  // Blocked so that clearing and filling do not run the currentRowChanged handler, which can
  // rewrite the fields. The final setCurrentRow is silent too, which is why UpdateButtons is
  // called by hand.
  const QSignalBlocker quiet(list);
  list->clear();
  int row = -1;
  for (const SignatureChange& change : ListSignatureChanges(song)) {
    auto* item = new QListWidgetItem(SignatureChangeText(change.bar, change.numerator, change.denominator), list);
    item->setData(Qt::UserRole, change.bar);
    // The item's constructor has just appended it, so its row is count - 1. Without a match the
    // row stays -1 and nothing is chosen.
    if (change.bar == selectBar) row = list->count() - 1;
  }
  list->setCurrentRow(row);
  UpdateButtons();
}

int SignatureDialog::ChosenBar() const {
  const QListWidgetItem* item = list->currentItem();
  return item ? item->data(Qt::UserRole).toInt() : -1;
}

// Reads the values from the song again, not from the list's text. With nothing chosen, -1 matches
// no bar and the fields keep their values.
void SignatureDialog::ShowChosen() {
  const int chosen = ChosenBar();
  for (const SignatureChange& change : ListSignatureChanges(song)) {
    if (change.bar != chosen) continue;
    bar->setValue(change.bar + 1);
    numerator->setValue(change.numerator);
    denominator->setCurrentIndex(denominator->findData(change.denominator));
  }
}

void SignatureDialog::UpdateButtons() {
  const int chosen = ChosenBar();
  // The change at bar 0 can be given new values but not removed, hence >= 0 here and > 0 below.
  Button(kSignatureEdit)->setEnabled(chosen >= 0);
  // The song's first signature stays where it is.
  Button(kSignatureRemove)->setEnabled(chosen > 0);
}

int SignatureDialog::Apply() {
  const SignatureChange change{bar->value() - 1, numerator->value(), denominator->currentData().toInt()};
  int done = 0;
  {
    // The inner block ends the history step before the list is refilled or the beep sounds.
    EditStepScope step(song, "Signature");
    done = SetSignatureChange(song, change);
  }
  if (!done) {
    Platform().Beep();
    return 0;
  }
  Refill(change.bar);
  return 1;
}

int SignatureDialog::EditChosen() {
  const int from = ChosenBar();
  const SignatureChange change{bar->value() - 1, numerator->value(), denominator->currentData().toInt()};
  int done = 0;
  // "Modifier" is disabled without a choice, but this method is public, so the check is repeated;
  // no step is opened then and the beep answers.
  if (from >= 0) {
    EditStepScope step(song, "Signature");
    done = EditSignatureChange(song, from, change);
  }
  if (!done) {
    Platform().Beep();
    return 0;
  }
  // The change may have moved, so its row is found by the new bar and not by the old one.
  Refill(change.bar);
  return 1;
}

int SignatureDialog::RemoveChosen() {
  const int from = ChosenBar();
  int done = 0;
  if (from > 0) {
    EditStepScope step(song, "Signature");
    done = RemoveSignatureChange(song, from);
  }
  if (!done) {
    Platform().Beep();
    return 0;
  }
  // Nothing is chosen afterwards, yet the fields keep their values, so "Appliquer" can set the
  // same signature again.
  Refill(-1);
  return 1;
}

int RunSignatureDialog(QWidget* owner, CSong& song, int positionTick) {
  SignatureDialog dialog(owner, song, positionTick);
  return Platform().RunModal(dialog);
}
