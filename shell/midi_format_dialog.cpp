/*
 * Builds a small dialog in which one row of a combo box is chosen, and turns that row into the
 * dialog's result code.
 */
#include "shell/midi_format_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/platform_services.h"

MidiFormatDialog::MidiFormatDialog(QWidget* owner) : QDialog(owner), formats(new QComboBox(this)) {
  setObjectName(QStringLiteral("MidiFormatDialog"));
  setWindowTitle(QStringLiteral("Format midi"));
  formats->setObjectName(QStringLiteral("1006"));
  formats->setAccessibleName(QStringLiteral("Format midi"));
  formats->clear();
  formats->addItem(QStringLiteral(" Format 0"));
  formats->addItem(QStringLiteral(" Format 1"));
  formats->setCurrentIndex(1);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Annuler"), this);
  cancel->setObjectName(QStringLiteral("2"));
  // The result is the row plus one, row 0 giving 1 and row 1 giving 2, which leaves 0 free for a
  // cancel. Of the two only 1 equals QDialog::Accepted, so a caller must compare the number rather
  // than test for acceptance.
  connect(ok, &QPushButton::clicked, this, [this] { done(formats->currentIndex() == 0 ? 1 : 2); });
  // Annuler, Escape and the close box all end with 0.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(formats);
  layout->addLayout(buttons);
  // Taken last, since the hint counts only what the layouts already hold.
  setFixedSize(sizeHint());
}

int ChooseMidiFormat(QWidget* owner) {
  MidiFormatDialog dialog(owner);
  return Platform().RunModal(dialog);
}
