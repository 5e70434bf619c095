#pragma once
// "Options d'enregistrement": edits the recording fields of the settings: where recorded
// events go, the metronome while recording, merging, quantisation and the input filter; and
// the engine's count-in before a take.
// "Quantiser  " takes effect at once, even if the dialog is then cancelled; everything else is
// stored by OK (result 1). "Annuler" and the close box store nothing more (result 0).
#include <QDialog>

class CMidiEngine;
class QAbstractButton;
class QComboBox;
class QPushButton;
struct Settings;
struct TransportOptions;

// Control identifiers, kept as each control's "childId" property.
enum RecordingOptionsControl : int {
  kRecordingSelectedTrack = 1040,  // radio: keepInputChannels 0
  kRecordingDemix = 1041,          // radio: keepInputChannels 1
  kRecordingMetronome = 1042,
  kRecordingMerge = 1043,
  kRecordingQuantizeOn = 1044,
  kRecordingQuantizeList = 1045,
  kRecordingCountIn = 1046,        // list: bars of count-in, 0-2
  kRecordingFilterNote = 1050,     // filters 1050..1056 are inputFilter bits 0x01..0x40
  kRecordingFilterSysEx = 1056,
};

// Entries of the quantize list; entry n is a grid of a whole note / 2^n, the last one is "off".
inline constexpr int kQuantizeEntryCount = 8;

class RecordingOptionsDialog final : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidthDialogUnits = 350;
  static constexpr int kHeightDialogUnits = 168;

  // Shows the engine's settings record.
  RecordingOptionsDialog(QWidget* owner, CMidiEngine& engine);

  QAbstractButton* Button(int id) const;  // radio buttons, check boxes, 1 (OK) and 2 (Annuler)
  QComboBox* QuantizeList() const;
  QComboBox* CountInList() const;
  QPushButton* OkButton() const { return okButton; }
  QPushButton* CancelButton() const { return cancelButton; }
  // The widening of the horizontal dialog unit (percent, 100 for none) that lets every text of
  // the dialog fit in the desktop's font.
  int WidthPercent() const { return widthPercent; }

private:
  void QuantizeClicked(bool checked);
  void Accept();

  Settings* settings;
  TransportOptions* options;
  int widthPercent = 100;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
};

// Runs the dialog modally through the platform services; returns its result.
int RunRecordingOptionsDialog(QWidget* owner, CMidiEngine& engine);
