#pragma once
// "Informations séquence": edits the song's five information texts and whether they go into
// exported MIDI files. OK writes every text back through the song (result 1); "Annuler" and
// the close box leave the song unchanged (result 0).
#include <QDialog>

class CSong;
class QCheckBox;
class QLineEdit;
class QPushButton;

// Control identifiers, kept as each control's "childId" property.
enum SequenceInfoControl : int {
  kInfoLyric = 1020,      // "Parole:", meta type 5
  kInfoCopyright = 1021,  // "Copyright:", meta type 2
  kInfoComment = 1022,    // "Commentaire:", meta type 1
  kInfoMarker = 1023,     // "Marqueur:", meta type 6
  kInfoCuePoint = 1024,   // "Spécial:", meta type 7
  kInfoInclude = 1025,    // " Inclure les informations dans le fichier MIDI"
};

// The meta type of the text an edit line holds (1020-1024), 0 for other identifiers.
int InfoTextKind(int id);

class SequenceInfoDialog final : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidthDialogUnits = 340;
  static constexpr int kHeightDialogUnits = 158;
  // The most bytes an information text keeps.
  static constexpr int kMaxTextBytes = 255;  // the model's kMaxTextLength

  SequenceInfoDialog(QWidget* owner, CSong& song);

  QLineEdit* Edit(int id) const;  // 1020-1024
  QCheckBox* IncludeBox() const { return includeBox; }
  QPushButton* OkButton() const { return okButton; }
  QPushButton* CancelButton() const { return cancelButton; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void Accept();

  CSong& song;
  QCheckBox* includeBox = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
};

// Runs the dialog modally through the platform services; returns its result.
int RunSequenceInfoDialog(QWidget* owner, CSong& song);
