/*
 * Shows message boxes, notices and file dialogs with Qt widgets, behind an interface whose
 * implementation can be swapped at run time. Callers get the one in force from Platform(), which
 * checks a shared pointer at each call and falls back to a desktop object built on first use.
 * Modal calls build their box or dialog on the stack, run it and turn the result into a plain
 * answer. Notices outlive the call that shows them, so the desktop object keeps guarded pointers
 * to them for a later CloseNotices.
 */
#include "ui/platform_services.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <vector>

namespace {

class DesktopPlatformServices final : public PlatformServices {
public:
  MessageAnswer ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                            MessageButtons buttons, MessageIcon icon) override {
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
      case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
      case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
      case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
      case MessageIcon::Program: box.setIconPixmap(QApplication::windowIcon().pixmap(32, 32)); break;
    }
    // The buttons carry French words whether or not Qt's own translations are installed.
    if (buttons == MessageButtons::YesNoCancel) {
      // The standard buttons must be set before the texts and the escape button: button() returns
      // null for a button the box does not have yet.
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
      box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
      box.button(QMessageBox::Cancel)->setText(QStringLiteral("Annuler"));
      box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons == MessageButtons::YesNoLater) {
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
      box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
      // Still the standard Cancel button under another text, so pressing it and closing the box
      // both end in the default case below and answer Cancel.
      box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Plus tard"));
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons == MessageButtons::YesNo) {
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
      box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
      // Without this Qt would pick the lone No button as the escape button, and closing the box
      // would answer No.
      box.setEscapeButton(QMessageBox::Yes);
    } else {
      box.setStandardButtons(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
    }
    const int pressed = box.exec();
    switch (pressed) {
      case QMessageBox::Yes: return MessageAnswer::Yes;
      case QMessageBox::No: return MessageAnswer::No;
      case QMessageBox::Ok: return MessageAnswer::Ok;
      default: return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
  }

  void ShowNotice(QWidget* owner, const QString& text, const QString& caption) override {
    // On the heap, because show() returns at once and the box must outlive this call;
    // WA_DeleteOnClose frees it when the user closes it.
    auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
    // Boxes deleted since the last call have left null pointers behind; dropping them here keeps
    // the list from growing with each notice.
    notices.erase(std::remove(notices.begin(), notices.end(), nullptr), notices.end());
    notices.emplace_back(box);
  }

  void CloseNotices(const QString& text) override {
    for (QPointer<QMessageBox>& box : notices) {
      // The null test comes first, since the user may already have closed the box. The text must
      // match exactly, and every box that says it is closed.
      if (!box || box->text() != text) continue;
      box->hide();
      // Deletion waits for the event loop, so a call made from one of the box's own signals does
      // not destroy it while it is still running. Clearing the pointer lets the sweep below drop
      // the entry.
      box->deleteLater();
      box = nullptr;
    }
    notices.erase(std::remove(notices.begin(), notices.end(), nullptr), notices.end());
  }

  QString ChooseFile(QWidget* owner, const FileDialogRequest& request) override {
    QFileDialog dialog(owner, request.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QStringList filters = request.filterDescription.split(QStringLiteral(";;"));
    if (filters.size() > 1) {
      dialog.setNameFilters(filters + request.moreFilters);
      // A bare name takes the extension of the filter in force.
      QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        // For "Fichier Midi (*.mid)" star is 13 and end is 19, so the suffix is the 3 characters
        // from 16: "mid". A filter without "(*." leaves the suffix in force unchanged.
        const qsizetype star = filter.indexOf(QStringLiteral("(*."));
        const qsizetype end = filter.indexOf(QLatin1Char(')'), star);
        if (star >= 0 && end > star) dialog.setDefaultSuffix(filter.mid(star + 3, end - star - 3));
      });
    } else {
      // The pattern is added only when the description lacks it: "Fichier Midi" with "*.mid"
      // becomes "Fichier Midi (*.mid)", while a description that already contains it is used as it
      // is.
      dialog.setNameFilters(QStringList{request.filterDescription.contains(request.pattern)
                                            ? request.filterDescription
                                            : request.filterDescription + QStringLiteral(" (") +
                                                  request.pattern + QStringLiteral(")")} +
                            request.moreFilters);
    }
    if (!request.folder.isEmpty()) dialog.setDirectory(request.folder);
    // Holds from the start; with several filters, choosing another one replaces it through the
    // connection above.
    dialog.setDefaultSuffix(request.defaultExtension);
    if (request.kind == FileDialogKind::Open) {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
      // AnyFile in save mode: the folder must exist and overwriting is confirmed by the dialog.
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
  }

  void Beep() override { QApplication::beep(); }

  int RunModal(QDialog& dialog) override { return dialog.exec(); }

private:
  std::vector<QPointer<QMessageBox>> notices;  // shown by ShowNotice; emptied once closed
};

// Not owned: whoever installs an object must keep it alive until another one or null takes its
// place.
PlatformServices* installed = nullptr;

}  // namespace

PlatformServices& DesktopPlatform() {
  static DesktopPlatformServices desktop;
  return desktop;
}

// Decided anew at each call, so a reference kept across SetPlatformServices still leads to the
// earlier implementation.
PlatformServices& Platform() { return installed ? *installed : DesktopPlatform(); }

// The previous pointer is not remembered, so installations do not nest: null goes straight back to
// the desktop.
void SetPlatformServices(PlatformServices* services) { installed = services; }

MessageAnswer ShowProgramMessage(QWidget* owner, const QString& text, MessageButtons buttons,
                                 MessageIcon icon) {
  return Platform().ShowMessage(owner, text, QString::fromLatin1(kProgramCaption), buttons, icon);
}
