#pragma once
// "Métronome": edits the song's eight click values, the beat ("Temps") on the left and the bar
// ("Mesures") on the right, and can keep them as the defaults of new songs. OK writes them
// (result 1); the close box leaves everything unchanged (result 0). There is no cancel button.
#include <QDialog>

class CSong;
class QCheckBox;
class QComboBox;
class QPushButton;
struct Settings;

// Control identifiers, kept as each control's "childId" property.
enum MetronomeControl : int {
  kMetronomeBeatOn = 1010,
  kMetronomeBarOn = 1011,
  kMetronomeBeatNote = 1012,
  kMetronomeBarNote = 1013,
  kMetronomeBeatVelocity = 1014,
  kMetronomeBarVelocity = 1015,
  kMetronomeBeatChannel = 1016,
  kMetronomeBarChannel = 1017,
  kMetronomeSaveDefaults = 1025,
};

// The text of note n in the lists: a blank, the name of n mod 12 and the octave n / 12 - 2
// (" C#1" for 37, " E1" for 40, " C3" for 60).
QString MetronomeNoteText(int note);

class MetronomeDialog final : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidthDialogUnits = 200;
  static constexpr int kHeightDialogUnits = 123;

  // Shows the song's values; " Sauvegarder ces valeurs" starts checked.
  MetronomeDialog(QWidget* owner, CSong& song, Settings& settings);

  QCheckBox* CheckBox(int id) const;  // 1010, 1011, 1025
  QComboBox* List(int id) const;      // 1012 ... 1017
  QPushButton* OkButton() const { return okButton; }

private:
  void Accept();

  CSong& song;
  Settings& settings;
  QPushButton* okButton = nullptr;
};

// Runs the dialog modally through the platform services; returns its result.
int RunMetronomeDialog(QWidget* owner, CSong& song, Settings& settings);
