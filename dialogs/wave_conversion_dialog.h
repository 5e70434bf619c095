#pragma once
// "Enregistrement en fichier WAVE": the format choices, the range from the play position to
// the song end with a progress bar, "Lancer" and "Fermer"/"Annuler". The dialog drives a
// CWaveConverter: its buttons and close box, a 100 ms timer, and the audio input's notices,
// which reach it from the input's thread and are handled here on the interface thread.
#include <QDialog>
#include <QTimer>

#include "capture/wave_converter.h"

class AudioSystem;
class CMidiEngine;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// Control identifiers, kept as each control's "childId" property (objectName "control<id>").
enum WaveConversionControl : int {
  kWaveStartText = 1000,
  kWaveEndText = 1001,
  kWaveProgress = 1002,
  kWaveSampleRateList = 1003,
  kWaveResolutionList = 1004,
  kWaveStereo = 1005,
  kWaveStartButton = 1,
  kWaveCloseButton = 2,
};

class WaveConversionDialog final : public QDialog, private WaveConversionView {
  Q_OBJECT
public:
  static constexpr int kWidthDialogUnits = 200;
  static constexpr int kHeightDialogUnits = 180;

  WaveConversionDialog(QWidget* owner, CWaveConverter& converter, CMidiEngine& engine);
  ~WaveConversionDialog() override;

  QComboBox* SampleRateList() const;
  QComboBox* ResolutionList() const;
  QCheckBox* StereoBox() const;
  QLabel* StartText() const;
  QLabel* EndText() const;
  QProgressBar* Progress() const;
  QPushButton* StartButton() const;
  QPushButton* CloseButton() const;
  const QTimer& Timer() const { return timer; }

  void reject() override;  // Escape: as "Fermer"

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void StartClicked();

  // WaveConversionView
  void Wake() override;
  void SetProgress(int32_t tick) override;
  void SetStartEnabled(int enabled) override;
  void SetCloseText(const char* text) override;
  void StopTimer() override;
  void ShowMessage(const char* text, const char* caption, ConversionMessageIcon icon) override;
  bool AskYesNo(const char* text) override;
  void CloseDialog() override;

  CWaveConverter& converter;
  QTimer timer;
};

// The menu command after the file was chosen: opens the mixer (or reports that there is no
// sound card), then runs the dialog modally through the platform services. Without an audio
// system the desktop's PulseAudio one is used. Returns the dialog's result, -1 without a mixer.
int RunWaveConversion(QWidget* owner, CMidiEngine& engine, const QString& path, AudioSystem* audio = nullptr);
