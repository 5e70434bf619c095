/*
 * Renders a song to an audio file on a worker thread while a modal window shows the progress. The
 * constructor copies the song's bytes and mixer values on the interface thread, then starts the
 * worker, which loads them into a CSong of its own. The threads talk through atomics: cancelled
 * goes in, permille and finished come out. A timer polls them and closes the window at the end,
 * while cancelling waits for the worker directly.
 */
#include "capture/dialog/audio_render_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "dialogs/dialog_units.h"
#include "files/qrl_file.h"
#include "model/song.h"
#include "shell/platform_services.h"

namespace {

// The song as the worker renders it: the file's content and the mixer's settings.
void RenderSnapshot(const std::vector<uint8_t>& bytes, const int (&mixer)[16][3], const std::string& path,
                    const OfflineRenderOptions& options, std::atomic<int>& cancelled, std::atomic<int>& permille,
                    RenderResult& result) {
  CSong copy;
  copy.Reset();
  if (!LoadSongBytes(copy, bytes.data(), bytes.size(), nullptr)) {
    // Ends in the general "cannot be written" message, the default case of FailureText.
    result = RenderResult::kWriteFailed;
    return;
  }
  for (int t = 0; t < 16; ++t) {
    // The setters take a difference, not a value: going from 100 to 80 passes -20.
    copy.ChangeTrackVolume(t, mixer[t][0] - copy.GetTrackVolume(t));
    copy.ChangeTrackBalance(t, mixer[t][1] - copy.GetTrackBalance(t));
    // Toggling an equal switch would invert it, hence the comparison.
    if (copy.GetTrackBalanceOn(t) != mixer[t][2]) copy.ToggleTrackBalanceOn(t);
  }
  result = RenderSongToFile(copy, path, options, [&](double fraction) {
    // Scaled to the bar's range of 0 to 1000, so 0.25 becomes 250. Returning 0 makes the render
    // stop as cancelled.
    permille = static_cast<int>(fraction * 1000.0);
    return cancelled.load() ? 0 : 1;
  });
}

QString FailureText(RenderResult result) {
  switch (result) {
    case RenderResult::kBadRange: return QStringLiteral("  Le morceau est vide : rien à exporter.  ");
    case RenderResult::kBadFormat: return QStringLiteral("  Choisissez un fichier .wav, .flac ou .ogg.  ");
    case RenderResult::kNoSoundFont: return QStringLiteral("  Aucune banque de sons (.sf2) ne se charge.  ");
    default: return QStringLiteral("  Le fichier audio ne peut pas être écrit.  ");
  }
}

}  // namespace

AudioRenderDialog::AudioRenderDialog(QWidget* owner, const CSong& song, const QString& path,
                                     const OfflineRenderOptions& options)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AudioRenderDialog"));
  setWindowTitle(QStringLiteral("Exporter en fichier audio"));
  setFont(QApplication::font());
  const DialogUnits units(font());
  setFixedSize(units.Rect(0, 0, 200, 70).size());
  target = new QLabel(QFileInfo(path).fileName(), this);
  target->setGeometry(units.Rect(10, 8, 180, 10));
  progress = new QProgressBar(this);
  progress->setObjectName(QStringLiteral("RenderProgress"));
  progress->setRange(0, 1000);
  progress->setValue(0);
  progress->setTextVisible(false);
  progress->setGeometry(units.Rect(10, 24, 180, 12));
  cancelButton = new QPushButton(QStringLiteral("Annuler"), this);
  cancelButton->setObjectName(QStringLiteral("RenderCancel"));
  cancelButton->setGeometry(units.Rect(75, 46, 50, 14));
  connect(cancelButton, &QPushButton::clicked, this, &AudioRenderDialog::reject);

  // Copied before the thread starts, so the worker never reads the caller's song and later edits
  // cannot reach the render.
  SaveSongBytes(song, snapshot);
  for (int t = 0; t < 16; ++t) {
    mixer[t][0] = song.GetTrackVolume(t);
    mixer[t][1] = song.GetTrackBalance(t);
    mixer[t][2] = song.GetTrackBalanceOn(t);
  }
  const std::string file = QFile::encodeName(path).toStdString();
  // The path and options are copied because the constructor's arguments may be gone while the
  // worker runs. The rest are members, so the dialog must outlive the thread.
  worker = std::thread([this, file, options] {
    RenderSnapshot(snapshot, mixer, file, options, cancelled, permille, outcome);
    // Set last: whoever reads 1 here also sees the outcome written before it.
    finished = 1;
  });
  connect(&timer, &QTimer::timeout, this, &AudioRenderDialog::Poll);
  timer.start(50);
}

AudioRenderDialog::~AudioRenderDialog() {
  cancelled = 1;
  // Destroying a std::thread that is still joinable would terminate the program.
  if (worker.joinable()) worker.join();
}

void AudioRenderDialog::Poll() {
  progress->setValue(permille.load());
  if (!finished.load()) return;
  timer.stop();
  // Setting finished is the worker's last statement, so this wait is short.
  if (worker.joinable()) worker.join();
  done(outcome == RenderResult::kDone ? QDialog::Accepted : QDialog::Rejected);
}

// Blocks the interface until the worker has ended. A render that completed before it saw the flag
// keeps kDone, and RunAudioRender then returns 1.
void AudioRenderDialog::reject() {
  cancelled = 1;
  cancelButton->setEnabled(false);
  // The worker stops at its next piece; the file is deleted before the window goes.
  if (worker.joinable()) worker.join();
  timer.stop();
  QDialog::reject();
}

int RunAudioRender(QWidget* owner, const CSong& song, const QString& path, const OfflineRenderOptions& options) {
  RenderResult result = RenderResult::kCancelled;
  {
    AudioRenderDialog dialog(owner, song, path, options);
    Platform().RunModal(dialog);
    dialog.reject();  // a scripted run may return before the worker ends
    // Read after reject has joined the worker and before the dialog is destroyed.
    result = dialog.Result();
  }
  // Shown once the progress window is gone; a cancelled render gets no message.
  if (result != RenderResult::kDone && result != RenderResult::kCancelled)
    ShowProgramMessage(owner, FailureText(result), MessageButtons::Ok, MessageIcon::Warning);
  return result == RenderResult::kDone ? 1 : 0;
}
