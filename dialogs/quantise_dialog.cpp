/*
 * Builds the quantise dialog, turns its controls into a QuantiseOptions and applies that to the
 * song, either as a trial or for good. The preview button, OK and cancel all begin by undoing a
 * preview that is still in the song, so at most one result of this dialog stands in the history.
 * The options last confirmed with OK live in a function-level static and fill the controls the
 * next time, except for the grid, which the caller supplies.
 */
#include "dialogs/quantise_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "model/song.h"
#include "ui/platform_services.h"

namespace {

QSpinBox* PercentBox(QWidget* parent, const char* name, int value) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(0, 100);
  box->setSuffix(QStringLiteral(" %"));
  box->setValue(value);
  return box;
}

// One instance shared by all runs of the dialog until the program ends; only accept() writes it,
// so a cancelled dialog leaves it unchanged.
QuantiseOptions& LastOptions() {
  static QuantiseOptions last;
  return last;
}

}  // namespace

// The exponent is a power of two: exponent 3 with the triplet feel gives 1 << 3 = 8, hence " 1/8
// triolet".
QString GridText(const NoteGrid& grid) {
  const QString value = QStringLiteral(" 1/%1").arg(1 << grid.exponent);
  switch (grid.feel) {
    case GridFeel::kTriplet: return value + QStringLiteral(" triolet");
    case GridFeel::kDotted: return value + QStringLiteral(" pointée");
    default: return value;
  }
}

QuantiseDialog::QuantiseDialog(QWidget* owner, CSong& songToEdit, CSequence* notesOf, std::function<void()> repaint)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      song(songToEdit), sequence(notesOf), refresh(std::move(repaint)) {
  setObjectName(QStringLiteral("QuantiseDialog"));
  setWindowTitle(QStringLiteral("Quantiser"));
  auto* form = new QFormLayout;
  grid = new QComboBox(this);
  grid->setObjectName(QStringLiteral("grid"));
  // Seven exponents (0 to 6) times three feels make 21 entries, and their order must match
  // GridIndex() and GridAt().
  for (int i = 0; i < 21; ++i) grid->addItem(GridText(GridAt(i)));
  form->addRow(QStringLiteral("Grille :"), grid);
  moves = new QComboBox(this);
  moves->setObjectName(QStringLiteral("moves"));
  // Options() casts the list position straight to QuantiseMoves, so these entries must keep the
  // order of that enum.
  moves->addItems({QStringLiteral("Débuts des notes"), QStringLiteral("Fins des notes"),
                   QStringLiteral("Notes entières (durées gardées)")});
  form->addRow(QStringLiteral("Déplacer :"), moves);
  strength = PercentBox(this, "strength", 100);
  form->addRow(QStringLiteral("Force :"), strength);
  swing = PercentBox(this, "swing", 0);
  form->addRow(QStringLiteral("Swing :"), swing);
  window = PercentBox(this, "window", 100);
  window->setToolTip(QStringLiteral("Part de la demi-grille : une note plus loin de la grille reste où elle est"));
  form->addRow(QStringLiteral("Fenêtre :"), window);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
  // With ApplyRole a click emits neither accepted nor rejected, so the dialog stays open after a
  // preview.
  preview = buttons->addButton(QStringLiteral("Aperçu"), QDialogButtonBox::ApplyRole);
  preview->setObjectName(QStringLiteral("preview"));
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QuantiseDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QuantiseDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

QuantiseDialog::~QuantiseDialog() = default;

QuantiseOptions QuantiseDialog::Options() const {
  QuantiseOptions options;
  // With nothing selected the grid falls back to entry 12: 12 / 3 = 4 and 12 % 3 = 0, the straight
  // 1/16.
  options.grid = GridAt(grid->currentIndex() < 0 ? 12 : grid->currentIndex());
  options.moves = static_cast<QuantiseMoves>(moves->currentIndex() < 0 ? 0 : moves->currentIndex());
  options.strength = strength->value();
  options.swing = swing->value();
  options.window = window->value();
  return options;
}

void QuantiseDialog::SetOptions(const QuantiseOptions& options) {
  grid->setCurrentIndex(GridIndex(options.grid));
  moves->setCurrentIndex(static_cast<int>(options.moves));
  strength->setValue(options.strength);
  swing->setValue(options.swing);
  window->setValue(options.window);
}

int QuantiseDialog::Apply() {
  const QuantiseOptions options = Options();
  return sequence != nullptr ? QuantiseSelectedNotes(song, sequence, options)
                             : QuantiseSelectedSequences(song, options);
}

// Undoes exactly one history step, which relies on Apply() adding one step whenever it returns
// nonzero. Dropping the redo steps keeps the discarded preview from being redone.
void QuantiseDialog::TakeBackPreview() {
  if (!previewed) return;
  previewed = 0;
  song.history.Undo(song);
  song.history.DropRedoSteps();
  song.HistoryChanged();
}

// The former preview goes first, so the options act on the original notes and not on already
// quantised ones.
int QuantiseDialog::Preview() {
  TakeBackPreview();
  previewed = Apply();
  if (refresh) refresh();
  return previewed;
}

void QuantiseDialog::accept() {
  // What OK keeps is what the dialog shows now, whatever was previewed before.
  TakeBackPreview();
  const int moved = Apply();
  LastOptions() = Options();
  if (refresh) refresh();
  // When nothing moved the result is Rejected although OK was pressed, yet the options have been
  // remembered by then.
  done(moved ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog also sends Escape and the close box here, so those take a preview back too.
void QuantiseDialog::reject() {
  TakeBackPreview();
  if (refresh) refresh();
  QDialog::reject();
}

int RunQuantiseDialog(QWidget* owner, CSong& song, CSequence* sequence, const NoteGrid& grid,
                      std::function<void()> refresh) {
  QuantiseDialog dialog(owner, song, sequence, std::move(refresh));
  QuantiseOptions start = LastOptions();
  // Replaces the remembered grid before the controls are filled; strength, swing, window and what
  // moves stay as last confirmed.
  start.grid = grid;
  dialog.SetOptions(start);
  return Platform().RunModal(dialog) == QDialog::Accepted ? 1 : 0;
}
