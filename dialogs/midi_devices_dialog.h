#pragma once
// "Périphérique MIDI": lists the engine's MIDI outputs (the built-in synthesizer, device -1,
// first) and inputs. OK reopens the engine's devices with the chosen ones, starts the input and
// stores both numbers in the settings, and whether the output gets MIDI clock (result 1); it
// is refused while the engine plays or records. "Annuler" and the close box change nothing (result 0).
// Below the panel, the built-in synthesizer's sound: its soundfont (the files of the usual
// folders, « Autre... » to browse; one that does not load is refused at once, with a message)
// and audio driver, kept under [Sound] in the settings file by OK and in force from then on,
// and a button that sounds a note through them.
#include <QDialog>
#include <vector>

class CMidiEngine;
class DialogUnits;
struct BuiltinSynthOptions;
class QCheckBox;
class QComboBox;
class QPushButton;

// Control identifiers, kept as each control's "childId" property.
enum MidiDevicesControl : int {
  kMidiDevicesOutputList = 1030,
  kMidiDevicesInputList = 1031,
  kMidiDevicesClockOut = 1032,  // check box: MIDI clock on the output while playing
  kMidiDevicesSoundFontList = 1033,
  kMidiDevicesAudioDriverList = 1034,
  kMidiDevicesTestNote = 1035,
};

// The refusal shown when OK is pressed during playback or recording.
extern const char* const kMidiDevicesBusyText;

class MidiDevicesDialog final : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidthDialogUnits = 230;
  static constexpr int kHeightDialogUnits = 145;
  // How far the sound choices push the check box and the buttons down.
  static constexpr int kSoundPanelDialogUnits = 50;
  // How long the test note sounds.
  static constexpr int kTestNoteMs = 600;

  // Lists the devices the engine offers now and selects those of the settings.
  MidiDevicesDialog(QWidget* owner, CMidiEngine& engine);
  ~MidiDevicesDialog() override;

  QComboBox* List(int id) const;  // 1030, 1031
  QCheckBox* ClockOutBox() const;
  QPushButton* TestNoteButton() const;
  // The soundfont file of the list's selection (empty for « Autre... »), and the audio driver
  // ("" for automatique, else pulseaudio, alsa, jack).
  QString ChosenSoundFont() const;
  QString ChosenAudioDriver() const;
  QPushButton* OkButton() const { return okButton; }
  QPushButton* CancelButton() const { return cancelButton; }
  // Device number of each entry of the output and input lists, in list order.
  const std::vector<int>& OutputTable() const { return outputTable; }
  const std::vector<int>& InputTable() const { return inputTable; }

private:
  void Accept();
  void reject() override;
  void AddSoundChoices(const DialogUnits& units);
  // A new selection of the soundfont list: « Autre... » asks for a file; a file that does not
  // load is refused with a message and the former selection comes back.
  void SoundFontChosen(int position);
  // Gives the engine the chosen sound when it differs from what it plays with, reopening the
  // built-in synthesizer if it is the open output. Not while the transport runs.
  void ApplySound();
  BuiltinSynthOptions WantedSound() const;
  void PlayTestNote();
  void EndTestNote();

  CMidiEngine& engine;
  std::vector<int> outputTable;
  std::vector<int> inputTable;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
  int soundFontPosition = -1;    // the selection before the one being judged
  QString openedSoundFont;       // the soundfont selected when the dialog opened
  QString engineSoundFont;       // what the engine was given before the dialog (restored by Annuler)
  QString engineAudioDriver;
  bool soundApplied = false;     // the test note gave the engine another sound
  bool testNoteSounding = false;
};

// Runs the dialog modally through the platform services; returns its result.
int RunMidiDevicesDialog(QWidget* owner, CMidiEngine& engine);
