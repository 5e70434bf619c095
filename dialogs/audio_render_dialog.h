#pragma once
// The offline render from the interface: a modal window with the target's name, a progress bar
// and "Annuler", while a worker thread renders a snapshot of the song through a synthesizer of
// its own. The song, the engine and playback are left alone; cancelling leaves no file.
#include <QDialog>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "capture/offline_render.h"
#include "capture/song_snapshot.h"

class CSong;
class QLabel;
class QProgressBar;
class QPushButton;

class AudioRenderDialog final : public QDialog {
  Q_OBJECT
public:
  // Takes the snapshot and starts rendering at once.
  AudioRenderDialog(QWidget* owner, const CSong& song, const QString& path, const OfflineRenderOptions& options);
  ~AudioRenderDialog() override;  // cancels and waits for the worker

  QProgressBar* Progress() const { return progress; }
  QPushButton* CancelButton() const { return cancelButton; }
  // 1 once the worker has ended; Result is valid then.
  int Finished() const { return finished.load(); }
  RenderResult Result() const { return outcome; }
  const RenderReport& Report() const { return report; }

  void reject() override;  // Escape, the close box and "Annuler": cancel, then close

private:
  void Poll();

  QLabel* target = nullptr;
  QProgressBar* progress = nullptr;
  QPushButton* cancelButton = nullptr;
  QTimer timer;
  SongSnapshot snapshot;
  std::thread worker;
  std::atomic<int> cancelled{0};
  std::atomic<int> finished{0};
  std::atomic<int> permille{0};
  RenderResult outcome = RenderResult::kCancelled;
  RenderReport report;
};

// The menu command after the file was chosen: renders the song with the system's soundfont
// (or the options' one) in a modal progress window run through the platform services; a
// failure is told in a message box. Returns 1 when the file was written.
int RunAudioRender(QWidget* owner, const CSong& song, const QString& path,
                   const OfflineRenderOptions& options = OfflineRenderOptions());
