#pragma once
// "Périphérique MIDI": lists the engine's MIDI outputs (the built-in synthesizer, device -1,
// first) and inputs. OK reopens the engine's devices with the chosen ones, starts the input and
// stores both numbers in the settings, and whether the output gets MIDI clock (result 1); it
// is refused while the engine plays or records. "Annuler" and the close box change nothing (result 0).
#include <QDialog>
#include <vector>

class CMidiEngine;
class QCheckBox;
class QComboBox;
class QPushButton;

// Control identifiers, kept as each control's "childId" property.
enum MidiDevicesControl : int {
  kMidiDevicesOutputList = 1030,
  kMidiDevicesInputList = 1031,
  kMidiDevicesClockOut = 1032,  // check box: MIDI clock on the output while playing
};

// The refusal shown when OK is pressed during playback or recording.
extern const char* const kMidiDevicesBusyText;

class MidiDevicesDialog final : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidthDialogUnits = 230;
  static constexpr int kHeightDialogUnits = 95;

  // Lists the devices the engine offers now and selects those of the settings.
  MidiDevicesDialog(QWidget* owner, CMidiEngine& engine);

  QComboBox* List(int id) const;  // 1030, 1031
  QCheckBox* ClockOutBox() const;
  QPushButton* OkButton() const { return okButton; }
  QPushButton* CancelButton() const { return cancelButton; }
  // Device number of each entry of the output and input lists, in list order.
  const std::vector<int>& OutputTable() const { return outputTable; }
  const std::vector<int>& InputTable() const { return inputTable; }

private:
  void Accept();

  CMidiEngine& engine;
  std::vector<int> outputTable;
  std::vector<int> inputTable;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
};

// Runs the dialog modally through the platform services; returns its result.
int RunMidiDevicesDialog(QWidget* owner, CMidiEngine& engine);
