#pragma once
// "Conseil d'aide": shows one help text at a time. Its own menu bar chooses a topic
// (" Sommaire ") and steps through them (" Précédent ", " Suivant "), the introduction
// standing before the first topic and after the last.
#include <QDialog>

class QAction;
class QMenuBar;
class QPushButton;
class QWidget;

// Menu commands of the dialog, kept as each action's "commandId" property.
enum HelpCommand : int {
  kHelpPrevious = 20000,
  kHelpNext = 20001,
  kHelpFirstTopic = 20010,  // " Séléctionner une séquence "
  kHelpLastTopic = 20019,   // " Modifier ou supprimer un tempo "
};

// Control identifiers, kept as each control's "childId" property.
enum HelpControl : int {
  kHelpClose = 2,
  kHelpTextArea = 1070,
};

class HelpDialog final : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidthDialogUnits = 270;
  static constexpr int kHeightDialogUnits = 168;
  static constexpr int kIntroduction = 0;  // the current topic while the introduction shows

  explicit HelpDialog(QWidget* owner);

  // The string number shown for a topic: 30100 for the introduction, command + 10000 else.
  static int TopicString(int topic);

  // A topic command 20010-20019 or " Précédent " / " Suivant "; other numbers do nothing.
  void OnCommand(int command);

  int CurrentTopic() const { return currentTopic; }
  QString ShownText() const;

  QMenuBar* MenuBar() const { return menuBar; }
  QAction* Action(int command) const;  // 20000, 20001, 20010-20019
  QWidget* Client() const { return client; }
  QWidget* TextArea() const;
  QPushButton* CloseButton() const { return closeButton; }

private:
  void ShowTopic(int topic);

  QMenuBar* menuBar = nullptr;
  QWidget* client = nullptr;
  QPushButton* closeButton = nullptr;
  int currentTopic = kIntroduction;
};

// Runs the dialog modally through the platform services; returns its result.
int RunHelpDialog(QWidget* owner);
