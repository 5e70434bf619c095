/*
 * Shows a wave recording's settings and progress, and leaves the work to a CWaveConverter. Control
 * runs both ways: clicks and a 100 ms timer call the converter, which is attached to the dialog
 * and drives it back through the progress, button, message and closing methods. The user's ways of
 * closing just ask the converter to cancel; the window ends when CloseDialog is called. The
 * converter must outlive the dialog, so RunWaveConversion owns both and destroys the dialog first,
 * then closes the mixer.
 */
#include "dialogs/wave_conversion_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "capture/pulse_audio_system.h"
#include "dialogs/dialog_units.h"
#include "engine/midi_engine.h"
#include "model/song.h"
#include "ui/platform_services.h"

namespace {

// In the order of the rate list, because StartClicked uses the chosen row as an index here.
const int kSampleRates[3] = {44100, 22050, 11025};

QString ControlName(int id) { return QStringLiteral("control%1").arg(id); }

// The buffer starts zeroed, so without a song the result is an empty text.
QString PositionText(const CSong* song, int32_t tick) {
  char text[32] = {};
  if (song) song->FormatPosition(tick, text);
  return QString::fromLatin1(text);
}

}  // namespace

WaveConversionDialog::WaveConversionDialog(QWidget* owner, CWaveConverter& converter, CMidiEngine& engine)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      converter(converter) {
  setObjectName(QStringLiteral("WaveConversionDialog"));
  setWindowTitle(QStringLiteral("Enregistrement en fichier WAVE"));
  setFont(QApplication::font());
  const DialogUnits units(font());
  setFixedSize(units.Rect(0, 0, kWidthDialogUnits, kHeightDialogUnits).size());

  auto name = [](QWidget* widget, int id) {
    widget->setObjectName(ControlName(id));
    widget->setProperty("childId", id);
  };
  auto label = [&](const char* text, int x, int y, int width, int height) {
    auto* item = new QLabel(QString::fromUtf8(text), this);
    const QRect rect = units.Rect(x, y, width, height);
    // The layout was made for a narrower font: shrink a label that would be cut by its neighbour.
    QFont fitted = item->font();
    // The font goes down half a point at a time: 9 is followed by 8.5, 8 and so on to 6.5, where
    // it stops even if the text is still too wide. A font sized in pixels reports -1 here and is
    // left as it is.
    while (fitted.pointSizeF() > 6.5 && QFontMetrics(fitted).horizontalAdvance(item->text()) > rect.width()) {
      fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
      item->setFont(fitted);
    }
    item->setGeometry(rect);
    return item;
  };
  // A list's height in the template is its dropped-down height; the closed box keeps its own.
  auto list = [&](int id, int x, int y, int width) {
    auto* box = new QComboBox(this);
    name(box, id);
    const QRect rect = units.Rect(x, y, width, 12);
    box->setGeometry(rect.x(), rect.y(), rect.width(), std::max(rect.height(), box->sizeHint().height()));
    return box;
  };

  label("Taux d'échantillonnage:", 20, 23, 90, 10);
  QComboBox* rates = list(kWaveSampleRateList, 110, 23, 70);
  for (int rate : kSampleRates) rates->addItem(QString::asprintf(" %i Hz", rate), rate);
  rates->setCurrentIndex(0);
  label("Résolution:", 20, 41, 90, 10);
  QComboBox* resolutions = list(kWaveResolutionList, 110, 41, 70);
  resolutions->addItem(QStringLiteral(" 16 bits"), 16);
  resolutions->addItem(QStringLiteral("  8 bits"), 8);
  resolutions->setCurrentIndex(0);
  auto* stereo = new QCheckBox(QString::fromUtf8("   Enregistrement stéréo"), this);
  name(stereo, kWaveStereo);
  const QRect stereoRect = units.Rect(20, 59, 100, 10);
  stereo->setGeometry(stereoRect.x(), stereoRect.y(), std::max(stereoRect.width(), stereo->sizeHint().width()),
                      std::max(stereoRect.height(), stereo->sizeHint().height()));
  stereo->setChecked(true);

  label("Debut position", 20, 100, 70, 10);
  label("Fin position", 110, 100, 70, 10);
  auto positionText = [&](int id, int x) {
    QLabel* text = label("", x, 115, 70, 12);
    name(text, id);
    // A label does not paint its background by default; without this the white set below would not
    // show.
    text->setAutoFillBackground(true);
    QPalette palette = text->palette();
    palette.setColor(QPalette::Window, Qt::white);
    text->setPalette(palette);
    return text;
  };
  QLabel* startText = positionText(kWaveStartText, 20);
  QLabel* endText = positionText(kWaveEndText, 110);
  auto* progress = new QProgressBar(this);
  name(progress, kWaveProgress);
  progress->setGeometry(units.Rect(20, 137, 160, 12));
  progress->setTextVisible(false);

  // Created last and lowered, so they stay beneath the controls they surround.
  for (auto [title, y] : {std::pair{" Format d'enregistrement ", 5}, std::pair{" Taille d'enregistrement ", 85}}) {
    auto* group = new QGroupBox(QString::fromUtf8(title), this);
    group->setGeometry(units.Rect(10, y, 180, 75));
    group->lower();
  }

  auto button = [&](int id, const char* text, int x) {
    auto* item = new QPushButton(QString::fromUtf8(text), this);
    name(item, id);
    item->setGeometry(units.Rect(x, 163, 60, 14));
    return item;
  };
  QPushButton* start = button(kWaveStartButton, "Lancer", 60);
  start->setDefault(true);
  start->setAutoDefault(true);
  QPushButton* close = button(kWaveCloseButton, "Fermer", 125);
  // Keeps "Lancer" the default button even while "Fermer" has the focus.
  close->setAutoDefault(false);
  connect(start, &QPushButton::clicked, this, &WaveConversionDialog::StartClicked);
  // The explicit this-> is needed: the constructor's parameter has the same name as the member,
  // hides it, and is not captured.
  connect(close, &QPushButton::clicked, this, [this] { this->converter.Cancel(); });

  // The range from the play position to the song end.
  converter.InitRange();
  // InitRange has to come first, because the texts and the progress range below read the ticks it
  // prepares.
  const CSong* song = engine.GetSong();
  const QString startPosition = PositionText(song, converter.StartTick());
  startText->setText(startPosition);
  const int songEnd = song ? song->GetSongEnd() : 0;
  // When the song ends at or before the start there is nothing to span, so the end shows the
  // start's text: with both at tick 960 the two labels are equal.
  endText->setText(songEnd > converter.StartTick() ? PositionText(song, converter.EndTick()) : startPosition);
  // The bar works in absolute song ticks, so SetProgress can pass a tick on without converting it.
  progress->setRange(converter.StartTick(), converter.EndTick());
  progress->setValue(converter.StartTick());

  // Attached once the controls exist, since the converter's calls look them up and use them
  // unchecked.
  converter.Attach(this);
  timer.setInterval(100);
  connect(&timer, &QTimer::timeout, this, [this] { this->converter.OnTimer(); });
  timer.start();
}

// Detaches so that the converter, which lives on after the dialog, keeps no pointer to it.
WaveConversionDialog::~WaveConversionDialog() { converter.Attach(nullptr); }

// The lookups here and below rely on the object names set in the constructor, and on the controls
// being direct children of the dialog: the group boxes are drawn around them but do not own them.
QComboBox* WaveConversionDialog::SampleRateList() const {
  return findChild<QComboBox*>(ControlName(kWaveSampleRateList), Qt::FindDirectChildrenOnly);
}
QComboBox* WaveConversionDialog::ResolutionList() const {
  return findChild<QComboBox*>(ControlName(kWaveResolutionList), Qt::FindDirectChildrenOnly);
}
QCheckBox* WaveConversionDialog::StereoBox() const {
  return findChild<QCheckBox*>(ControlName(kWaveStereo), Qt::FindDirectChildrenOnly);
}
QLabel* WaveConversionDialog::StartText() const {
  return findChild<QLabel*>(ControlName(kWaveStartText), Qt::FindDirectChildrenOnly);
}
QLabel* WaveConversionDialog::EndText() const {
  return findChild<QLabel*>(ControlName(kWaveEndText), Qt::FindDirectChildrenOnly);
}
QProgressBar* WaveConversionDialog::Progress() const {
  return findChild<QProgressBar*>(ControlName(kWaveProgress), Qt::FindDirectChildrenOnly);
}
QPushButton* WaveConversionDialog::StartButton() const {
  return findChild<QPushButton*>(ControlName(kWaveStartButton), Qt::FindDirectChildrenOnly);
}
QPushButton* WaveConversionDialog::CloseButton() const {
  return findChild<QPushButton*>(ControlName(kWaveCloseButton), Qt::FindDirectChildrenOnly);
}

// A list without a current row gives -1, which counts as row 0 for the rate and as 16 bits for the
// resolution. Rate row 1, resolution row 0 and an unticked stereo box start at 22050 Hz, 16 bits,
// 1 channel.
void WaveConversionDialog::StartClicked() {
  const int rateIndex = std::max(0, SampleRateList()->currentIndex());
  const uint16_t bits = ResolutionList()->currentIndex() == 1 ? 8 : 16;
  const uint16_t channels = StereoBox()->isChecked() ? 2 : 1;
  converter.Start(static_cast<uint32_t>(kSampleRates[std::min(rateIndex, 2)]), bits, channels);
}

// Escape comes through here. The base reject is not called, as it would close the window before
// the converter had dealt with the cancellation.
void WaveConversionDialog::reject() { converter.Cancel(); }

void WaveConversionDialog::closeEvent(QCloseEvent* event) {
  // Refusing the event keeps the window open, so the close box acts like "Fermer" and the
  // converter decides when to close.
  event->ignore();
  converter.Cancel();
}

// Returns without waiting for the notices to be handled, so the calling thread is not held up by
// the interface.
void WaveConversionDialog::Wake() {
  // From the input's thread: the notices are handled on the interface thread. An invocation
  // still queued when the dialog is destroyed is dropped with it.
  QMetaObject::invokeMethod(this, [this] { converter.ProcessNotices(); }, Qt::QueuedConnection);
}

// QProgressBar ignores a value outside its range, so a tick past the end is cut to the maximum;
// otherwise the bar would stay at its last value and never look full.
void WaveConversionDialog::SetProgress(int32_t tick) { Progress()->setValue(std::min(tick, Progress()->maximum())); }

void WaveConversionDialog::SetStartEnabled(int enabled) { StartButton()->setEnabled(enabled != 0); }

void WaveConversionDialog::SetCloseText(const char* text) { CloseButton()->setText(QString::fromUtf8(text)); }

// Ends the regular OnTimer calls; nothing in the dialog starts the timer again.
void WaveConversionDialog::StopTimer() { timer.stop(); }

// Any icon other than Error is shown as Information.
void WaveConversionDialog::ShowMessage(const char* text, const char* caption, ConversionMessageIcon icon) {
  Platform().ShowMessage(this, QString::fromUtf8(text), QString::fromUtf8(caption), MessageButtons::Ok,
                         icon == ConversionMessageIcon::Error ? MessageIcon::Error : MessageIcon::Information);
}

bool WaveConversionDialog::AskYesNo(const char* text) {
  // Only a plain "No" deletes the recording; closing the box keeps it.
  const MessageAnswer answer = Platform().ShowMessage(this, QString::fromUtf8(text), QString::fromLatin1(kProgramCaption),
                                                      MessageButtons::YesNo, MessageIcon::Information);
  return answer == MessageAnswer::No ? 0 : 1;
}

// Uses done and not reject, because reject is overridden to call Cancel and would lead back to the
// converter instead of closing.
void WaveConversionDialog::CloseDialog() { done(0); }

int RunWaveConversion(QWidget* owner, CMidiEngine& engine, const QString& path, AudioSystem* audio) {
  // Declared before the converter, which may be given a reference to it, so that it is destroyed
  // after it.
  PulseAudioSystem desktop;
  CWaveConverter converter(engine, QFile::encodeName(path).toStdString(), audio ? *audio : desktop);
  // Without a mixer no dialog appears and the result is -1, distinct from the 0 with which
  // CloseDialog ends a shown dialog.
  if (!converter.OpenMixer()) {
    ShowProgramMessage(owner, QStringLiteral("  Carte son introuvable !!!"));
    return -1;
  }
  int result = 0;
  {
    // The inner block destroys the dialog, and so detaches it, before the mixer is closed.
    WaveConversionDialog dialog(owner, converter, engine);
    result = Platform().RunModal(dialog);
  }
  converter.CloseMixer();
  return result;
}
