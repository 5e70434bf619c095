/*
 * Renders a song to an audio file on a worker thread while a modal window shows the progress. The
 * worker publishes permille and finished, which a 50 ms timer reads on the window's thread;
 * cancelled travels the other way and is seen at the next progress report. The outcome and the
 * report are used only once the worker has been joined, so each way of closing the window joins it
 * first.
 */
#include "dialogs/audio_render_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "dialogs/dialog_units.h"
#include "files/file_failure.h"
#include "engine/synth_options.h"
#include "ui/platform_services.h"
#include "ui/sound_settings.h"

namespace {

// Worded for the results RunAudioRender reports: it filters out success and cancellation first, so
// the default case stands for a failed write.
QString FailureText(RenderResult result, const RenderReport& report) {
  switch (result) {
    case RenderResult::kBadRange:
    case RenderResult::kEmptySong: return QStringLiteral("  Le morceau est vide : rien à exporter.  ");
    case RenderResult::kBadFormat: return QStringLiteral("  Choisissez un fichier .wav, .flac ou .ogg.  ");
    case RenderResult::kTooLong:
      return QStringLiteral("  Le morceau dure plus de %1 heures : il ne peut pas être exporté.  ")
          .arg(static_cast<int>(kLongestRenderSeconds / 3600));
    case RenderResult::kNoSoundFont:
      // The detailed message needs both the path and the reason; if either is missing, the short
      // one is shown.
      if (report.soundFont.empty() || !report.soundFontProblem)
        return QStringLiteral("  Aucune banque de sons (.sf2) ne se charge.  ");
      return QStringLiteral("  Aucune banque de sons (.sf2) ne se charge.  \n  « %1 » : %2  ")
          .arg(QFile::decodeName(report.soundFont.c_str()), QString::fromUtf8(report.soundFontProblem));
    default:
      if (report.writeFailure == FileFailure::None) return QStringLiteral("  Le fichier audio ne peut pas être écrit.  ");
      return QStringLiteral("  Le fichier audio ne peut pas être écrit.  \n  (%1)  ")
          .arg(QString::fromUtf8(FileFailureText(report.writeFailure)));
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
  // Matches permille, so a fraction of 0.5 sets the bar to 500.
  progress->setRange(0, 1000);
  progress->setValue(0);
  progress->setTextVisible(false);
  progress->setGeometry(units.Rect(10, 24, 180, 12));
  cancelButton = new QPushButton(QStringLiteral("Annuler"), this);
  cancelButton->setObjectName(QStringLiteral("RenderCancel"));
  cancelButton->setGeometry(units.Rect(75, 46, 50, 14));
  // Escape and the window's close button reach the same reject, through QDialog.
  connect(cancelButton, &QPushButton::clicked, this, &AudioRenderDialog::reject);

  // Taken on this thread before the worker starts, so the worker never reads the song itself.
  TakeSongSnapshot(song, snapshot);
  const std::string file = QFile::encodeName(path).toStdString();
  // file and options are captured by value because the constructor's arguments may be gone while
  // the worker still runs.
  worker = std::thread([this, file, options] {
    // The very render of the command line, of the song as it was when the window opened.
    outcome = RenderSongSnapshotToFile(
        snapshot, file, options,
        [this](double fraction) {
          permille = static_cast<int>(fraction * 1000.0);
          return cancelled.load() ? 0 : 1;
        },
        &report);
    // Set last, after outcome and report are filled, because Poll takes it as leave to join and
    // read them.
    finished = 1;
  });
  connect(&timer, &QTimer::timeout, this, &AudioRenderDialog::Poll);
  timer.start(50);
}

// Destroying a thread that is still joinable would end the program, so it is joined here; setting
// cancelled first keeps the wait short.
AudioRenderDialog::~AudioRenderDialog() {
  cancelled = 1;
  if (worker.joinable()) worker.join();
}

// Runs on the window's thread, the only one that may touch widgets. Once the worker has finished,
// it closes the window with Accepted only if the file was written.
void AudioRenderDialog::Poll() {
  progress->setValue(permille.load());
  if (!finished.load()) return;
  timer.stop();
  if (worker.joinable()) worker.join();
  done(outcome == RenderResult::kDone ? QDialog::Accepted : QDialog::Rejected);
}

// Waits for the worker, so the window does not respond until the render stops. A second call is
// harmless: the thread is no longer joinable and the join is skipped.
void AudioRenderDialog::reject() {
  cancelled = 1;
  cancelButton->setEnabled(false);
  // The worker stops at its next piece; the file is deleted before the window goes.
  if (worker.joinable()) worker.join();
  timer.stop();
  QDialog::reject();
}

// Runs the whole export and answers 1 only if the file was written. A cancelled export answers 0
// without a message, since the user asked for it.
int RunAudioRender(QWidget* owner, const CSong& song, const QString& path, const OfflineRenderOptions& options) {
  RenderResult result = RenderResult::kCancelled;
  RenderReport report;
  // The soundfont the song plays with live (QUORLA_SOUNDFONT, else the settings file's), as the
  // command line chooses it too: another one would be another mix.
  OfflineRenderOptions chosen = options;
  // A soundfont already set by the caller is kept.
  if (chosen.soundFont.empty()) chosen.soundFont = ChooseSynthOptions({}, {}, LoadSoundSettings().soundFont, {}).soundFont;
  {
    // The inner block destroys the dialog before any failure message is shown, so the result and
    // report are copied out of it first.
    AudioRenderDialog dialog(owner, song, path, chosen);
    Platform().RunModal(dialog);
    dialog.reject();  // a scripted run may return before the worker ends
    result = dialog.Result();
    report = dialog.Report();
  }
  if (result != RenderResult::kDone && result != RenderResult::kCancelled)
    ShowProgramMessage(owner, FailureText(result, report), MessageButtons::Ok, MessageIcon::Warning);
  return result == RenderResult::kDone ? 1 : 0;
}
