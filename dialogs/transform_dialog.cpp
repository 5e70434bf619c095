/*
 * Runs a note transform from a small form and lets the user try it on the song before deciding.
 * The chosen kind selects a table row that sets the captions, ranges and start values, and the
 * form is then read back as options for the model. A preview is a real change to the song,
 * recorded in its history, so a new preview, OK and cancelling all begin by undoing the one
 * before. They then call the caller's refresh, if there is one, so that it can redraw.
 */
#include "dialogs/transform_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "model/song.h"
#include "ui/platform_services.h"

namespace {

// Per kind: its name in the list, then the label, range and start value of each value (an
// empty label hides the value).
struct KindText {
  const char* name;
  const char* firstLabel;
  int firstMinimum, firstMaximum, firstValue;
  const char* secondLabel;
  int secondMinimum, secondMaximum, secondValue;
};

// The row number is cast to and from TransformKind, so the rows must follow the enumerators'
// order. A kind without a row would get null captions, which ShowValuesOf dereferences.
const KindText kKinds[kTransformKindCount] = {
    {"Transposer", "Demi-tons :", -127, 127, 0, "Octaves :", -10, 10, 0},
    {"Vélocité : fixer", "Vélocité :", 1, 127, 100, "", 0, 0, 0},
    {"Vélocité : ajouter", "Ajout :", -126, 126, 10, "", 0, 0, 0},
    {"Vélocité : échelle", "Échelle (%) :", 0, 1000, 100, "", 0, 0, 0},
    {"Vélocité : rampe", "De :", 1, 127, 40, "À :", 1, 127, 110},
    {"Vélocité : compresser", "Vers :", 1, 127, 80, "Force (%) :", 0, 100, 50},
    {"Durée : fixer", "Durée (ticks) :", 1, 1 << 24, 120, "", 0, 0, 0},
    {"Durée : échelle", "Échelle (%) :", 1, 1000, 100, "", 0, 0, 0},
    {"Durée : legato", "", 0, 0, 0, "", 0, 0, 0},
    {"Humaniser", "Temps ± (ticks) :", 0, 960, 10, "Vélocité ± :", 0, 64, 8},
    {"Inverser", "", 0, 0, 0, "", 0, 0, 0},
};

}  // namespace

TransformDialog::TransformDialog(QWidget* owner, CSong& songToEdit, CSequence* notesOf, std::function<void()> repaint)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      song(songToEdit), sequence(notesOf), refresh(std::move(repaint)) {
  setObjectName(QStringLiteral("TransformDialog"));
  setWindowTitle(QStringLiteral("Transformer"));
  auto* grid = new QGridLayout;
  kinds = new QComboBox(this);
  kinds->setObjectName(QStringLiteral("kind"));
  for (const KindText& kind : kKinds) kinds->addItem(QString::fromUtf8(kind.name));
  grid->addWidget(new QLabel(QStringLiteral("Transformation :"), this), 0, 0);
  grid->addWidget(kinds, 0, 1);
  firstLabel = new QLabel(this);
  first = new QSpinBox(this);
  first->setObjectName(QStringLiteral("first"));
  secondLabel = new QLabel(this);
  second = new QSpinBox(this);
  second->setObjectName(QStringLiteral("second"));
  seedLabel = new QLabel(QStringLiteral("Graine :"), this);
  seed = new QSpinBox(this);
  seed->setObjectName(QStringLiteral("seed"));
  seed->setRange(0, 999999);
  seed->setValue(1);
  grid->addWidget(firstLabel, 1, 0);
  grid->addWidget(first, 1, 1);
  grid->addWidget(secondLabel, 2, 0);
  grid->addWidget(second, 2, 1);
  grid->addWidget(seedLabel, 3, 0);
  grid->addWidget(seed, 3, 1);
  firstLabel->setBuddy(first);
  secondLabel->setBuddy(second);
  seedLabel->setBuddy(seed);
  // Connected once the list is filled and the spin boxes exist, because the handler writes to
  // them. Index -1 means that no entry is current and has no table row.
  connect(kinds, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) ShowValuesOf(static_cast<TransformKind>(index));
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
  // A button with the apply role triggers neither accepted nor rejected, so the dialog stays open
  // and the click needs its own connection.
  preview = buttons->addButton(QStringLiteral("Aperçu"), QDialogButtonBox::ApplyRole);
  preview->setObjectName(QStringLiteral("preview"));
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &TransformDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TransformDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  // Adding the first entry already made row 0 current, before the handler was connected, so its
  // values have to be shown by hand.
  ShowValuesOf(TransformKind::kTranspose);
}

void TransformDialog::ShowValuesOf(TransformKind kind) {
  const KindText& text = kKinds[static_cast<int>(kind)];
  auto show = [](QLabel* label, QSpinBox* box, const char* caption, int minimum, int maximum, int value) {
    const bool shown = caption[0] != '\0';
    label->setText(QString::fromUtf8(caption));
    label->setVisible(shown);
    box->setVisible(shown);
    // The range must come before the value. After "Inverser" (0 to 0), setting 100 first would be
    // cut to 0 and then raised to the new minimum of 1.
    box->setRange(minimum, maximum);
    box->setValue(value);
  };
  show(firstLabel, first, text.firstLabel, text.firstMinimum, text.firstMaximum, text.firstValue);
  show(secondLabel, second, text.secondLabel, text.secondMinimum, text.secondMaximum, text.secondValue);
  seedLabel->setVisible(kind == TransformKind::kHumanise);
  seed->setVisible(kind == TransformKind::kHumanise);
}

void TransformDialog::SetKind(TransformKind kind) { kinds->setCurrentIndex(static_cast<int>(kind)); }

TransformOptions TransformDialog::Options() const {
  TransformOptions options;
  options.kind = static_cast<TransformKind>(kinds->currentIndex() < 0 ? 0 : kinds->currentIndex());
  options.first = first->value();
  options.second = second->value();
  options.seed = static_cast<uint32_t>(seed->value());
  // Both fields fold into one count of semitones: 3 semitones and -1 octave give 3 - 12 = -9. The
  // second value is then cleared, as it has been used up.
  if (options.kind == TransformKind::kTranspose) {
    options.first += 12 * options.second;
    options.second = 0;
  }
  return options;
}

int TransformDialog::Apply() {
  const TransformOptions options = Options();
  return sequence != nullptr ? TransformSelectedNotes(song, sequence, options)
                             : TransformSelectedSequences(song, options);
}

void TransformDialog::TakeBackPreview() {
  // A preview that changed nothing returned 0, so there is no step to undo; undoing anyway would
  // take back the user's earlier work.
  if (!previewed) return;
  previewed = 0;
  // Undo acts on the latest step, so nothing else may be recorded between a preview and this call.
  // Dropping the redo steps then keeps the withdrawn preview from being redone.
  song.history.Undo(song);
  song.history.DropRedoSteps();
  song.HistoryChanged();
}

int TransformDialog::Preview() {
  // Starts again from the notes as they were: previewing "Ajout" 10 twice adds 10, not 20.
  TakeBackPreview();
  previewed = Apply();
  if (refresh) refresh();
  return previewed;
}

void TransformDialog::accept() {
  // The transform is undone and run again with the values now in the form, which may differ from
  // those previewed, and one step is left in the history.
  TakeBackPreview();
  const int changed = Apply();
  if (refresh) refresh();
  // When no note changed, OK ends as Rejected, so RunTransformDialog returns 0 as it does for
  // cancelling.
  done(changed ? QDialog::Accepted : QDialog::Rejected);
}

// Escape and the close box arrive here too, so a preview is withdrawn by those ways out as well.
void TransformDialog::reject() {
  TakeBackPreview();
  if (refresh) refresh();
  QDialog::reject();
}

int RunTransformDialog(QWidget* owner, CSong& song, CSequence* sequence, std::function<void()> refresh) {
  TransformDialog dialog(owner, song, sequence, std::move(refresh));
  return Platform().RunModal(dialog) == QDialog::Accepted ? 1 : 0;
}
