#pragma once
// The seam between the program and the desktop's modal services: message boxes, file dialogs,
// the beep and modal dialogs. Every window calls Platform(); tests install a scripted
// implementation (see scripted_platform_services.h) so no modal window ever blocks a test.
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// Which buttons a message box offers. YesNoLater offers Oui (the default), Non and Plus tard;
// Plus tard, or closing the box, answers Cancel: nothing is decided.
enum class MessageButtons { Ok, YesNo, YesNoCancel, YesNoLater };
// The icon beside a message box's text. Program is the application's own icon.
enum class MessageIcon { Information, Warning, Error, Program };
// The button the user pressed. Closing a Yes/No/Cancel box answers Cancel; closing an OK box answers
// Ok; closing a Yes/No box answers Yes, since such a box asks before something is destroyed by No.
enum class MessageAnswer { Ok, Yes, No, Cancel };

// Open dialogs require the chosen file to exist; save dialogs require its folder to exist and
// ask before overwriting.
enum class FileDialogKind { Open, Save };

// One file dialog: a single filter and the extension appended when the user types a bare name.
struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  QString title;              // window title, e.g. "Enregistrer sous..."
  QString filterDescription;  // e.g. "Fichier Midi (*.mid)"; several filters apart by ";;"
  QString pattern;            // e.g. "*.mid"
  QString defaultExtension;   // without the dot, e.g. "mid"
  QStringList moreFilters;    // offered after the first, e.g. "Fichiers MIDI (*.mid *.midi)"
  QString folder;             // where the dialog starts; empty: the dialog's own choice
};

class PlatformServices {
public:
  virtual ~PlatformServices() = default;
  // A modal message box owned by owner (may be null); returns the button pressed.
  virtual MessageAnswer ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                                    MessageButtons buttons, MessageIcon icon) = 0;
  // A modal file dialog; returns the chosen full path, or an empty string when cancelled.
  virtual QString ChooseFile(QWidget* owner, const FileDialogRequest& request) = 0;
  // The short default message sound.
  virtual void Beep() = 0;
  // Runs an already built dialog modally and returns its result code (QDialog::done's value).
  virtual int RunModal(QDialog& dialog) = 0;
  // A warning that leaves the keyboard where it is, for news that comes during work: a box that
  // is neither modal nor activated, gone with its OK button. Returns at once.
  virtual void ShowNotice(QWidget* owner, const QString& text, const QString& caption) = 0;
  // Closes the notices still shown that say text: what they said is no longer true.
  virtual void CloseNotices(const QString& text) = 0;
};

// The desktop implementation: QMessageBox, Qt's own (non-native) QFileDialog, QApplication::beep, exec().
PlatformServices& DesktopPlatform();

// The implementation in force: the desktop one unless a test installed another.
PlatformServices& Platform();

// Installs services (not owned) in place of the desktop ones; null puts the desktop ones back.
void SetPlatformServices(PlatformServices* services);

// The message boxes of the program are captioned with the program's name.
inline constexpr char kProgramCaption[] = "Quorla 1.0";

// Shorthand for the common case: a message captioned "Quorla 1.0".
MessageAnswer ShowProgramMessage(QWidget* owner, const QString& text,
                                 MessageButtons buttons = MessageButtons::Ok,
                                 MessageIcon icon = MessageIcon::Information);
