/*
 * Asks for a track name in a modal dialog and adds the menu item that leads to renaming. The item
 * calls the column's RenameTrack from a zero timer; AskTrackName only hands back the text and
 * changes no track itself.
 */
#include "views/arrangement/track_rename.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include "model/track_names.h"
#include "ui/platform_services.h"
#include "ui/text_encoding.h"
#include "views/arrangement/track_column.h"

const char kRenameTrackItemText[] = "Renommer la piste...";

int AskTrackName(QWidget* parent, const std::string& current, const QString& placeholder, std::string* typed) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("TrackNameDialog"));
  dialog.setWindowTitle(QStringLiteral("Nom de la piste"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* field = new QLineEdit(FromWindows1252(current), &dialog);
  field->setObjectName(QStringLiteral("TrackName"));
  field->setMaxLength(kMaxTrackNameLength);
  field->setPlaceholderText(placeholder);
  field->setMinimumWidth(240);
  field->selectAll();
  layout->addWidget(field);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Cancelling leaves *typed untouched. After OK the field can still be read, since the local
  // dialog owns it; a name of blanks only comes back as an empty string with result 1.
  if (Platform().RunModal(dialog) != QDialog::Accepted) return 0;
  *typed = ToWindows1252(field->text().trimmed()).toStdString();
  return 1;
}

void AddRenameTrackItem(QMenu& menu, TrackColumnBox& column, int track) {
  // F2 does the same on the selected track; the menu shows the key beside the item.
  QAction* item = menu.addAction(QString::fromUtf8(kRenameTrackItemText) + QStringLiteral("\tF2"));
  item->setObjectName(QStringLiteral("RenameTrack"));
  // The dialog opens once the menu has closed.
  QObject::connect(item, &QAction::triggered, &column, [&column, track] {
    // The column is the context of both the connection and the timer, so neither runs once the
    // column is destroyed, even between the click and the timer.
    QTimer::singleShot(0, &column, [&column, track] { column.RenameTrack(track); });
  });
}
