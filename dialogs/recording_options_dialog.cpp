#include "dialogs/recording_options_dialog.h"
#include "dialogs/dialog_units.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "engine/midi_engine.h"
#include "model/settings.h"
#include "ui/platform_services.h"

namespace {

const char* const kQuantizeEntries[kQuantizeEntryCount] = {"1", "2", "4", "8", "16", "32", "64", "off"};

// The input filter's check boxes, top to bottom; box i stands for bit 1 << i.
const char* const kFilterTexts[7] = {" Note",           " Key Pressure", " Controllers", " Program Change",
                                     " Channel Pressure", " Pitch Bend", " SysEx"};

QString ControlName(int id) { return QStringLiteral("control%1").arg(id); }

// Like the desktop's own dialog controls, a click anywhere on the control's rectangle toggles
// it, not only on the box and the text: the layout gives the controls more width than their texts.
template <class Base>
class WholeRectButton final : public Base {
public:
  using Base::Base;

protected:
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};
using CheckBox = WholeRectButton<QCheckBox>;
using RadioButton = WholeRectButton<QRadioButton>;

const char kSelectedTrackText[] = " Enregistrement sur une seule piste séléctionnée";
const char kDemixText[] = " Démixage automatique sur une ou plusieures pistes";
const char kMetronomeText[] = " Activer le métronome en enregistrement";
const char kMergeText[] = " Fusionner le nouvel enregistrement avec la séquence écrasée";
const char kCountInText[] = "Décompte :";
// Entry n: n bars of clicks before a take.
const char* const kCountInEntries[3] = {"Aucun", "1 mesure", "2 mesures"};

// The layout was made for a narrower font than the desktop's. The smallest widening of the
// horizontal unit, in percent, at which every text fits between its control's left edge and
// the inner edge of its group box (4 units inside it).
int WidthPercentFor(const QFont& font) {
  struct TextPlace {
    const char* text;
    bool radio;
    int left, groupRight;
  };
  std::vector<TextPlace> places = {{kSelectedTrackText, true, 20, 242},
                                   {kDemixText, true, 20, 242},
                                   {kMetronomeText, false, 20, 242},
                                   {kMergeText, false, 20, 242}};
  for (const char* text : kFilterTexts) places.push_back({text, false, 255, 338});
  constexpr int kMostPercent = 200;
  int percent = 100;
  for (const TextPlace& place : places) {
    QRadioButton radio;
    QCheckBox check;
    QAbstractButton& probe = place.radio ? static_cast<QAbstractButton&>(radio) : check;
    probe.setFont(font);
    probe.setText(QString::fromUtf8(place.text));
    const int needed = probe.sizeHint().width() + 2;  // room for rounding in the layout
    while (percent < kMostPercent && DialogUnits(font, percent).Rect(0, 0, place.groupRight - 4 - place.left, 0).width() < needed)
      ++percent;
  }
  return percent;
}

// Stands in when the engine has no settings record, so the dialog never writes through null.
Settings& FallbackSettings() {
  static Settings fallback = [] {
    Settings s;
    SetDefaultSettings(s);
    return s;
  }();
  return fallback;
}

}  // namespace

RecordingOptionsDialog::RecordingOptionsDialog(QWidget* owner, CMidiEngine& engine)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      settings(engine.GetSettings() ? engine.GetSettings() : &FallbackSettings()),
      options(&engine.GetTransportOptions()) {
  setObjectName(QStringLiteral("RecordingOptionsDialog"));
  setWindowTitle(QStringLiteral("Options d'enregistrement"));
  setFont(QApplication::font());
  widthPercent = WidthPercentFor(font());
  const DialogUnits units(font(), widthPercent);
  setFixedSize(units.Rect(0, 0, kWidthDialogUnits, kHeightDialogUnits).size());

  // The frame and the group boxes only draw; they stay beneath the controls they surround so
  // that clicks reach those controls.
  auto group = [&](const char* title, int x, int y, int width, int height) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    box->setGeometry(units.Rect(x, y, width, height));
    box->lower();
    return box;
  };
  // The layout's widths were made for a narrower font than the desktop's: a button whose text
  // is wider than its place grows towards the right, up to the inner edge of its group box.
  auto fitText = [&](int id, int rightEdge) {
    QAbstractButton* button = Button(id);
    const int limit = rightEdge - units.Rect(0, 0, 4, 0).width() - button->x();
    button->resize(std::max(button->width(), std::min(button->sizeHint().width(), limit)), button->height());
  };
  auto place = [&](QAbstractButton* button, int id, int x, int y, int width, int height) {
    button->setObjectName(ControlName(id));
    button->setProperty("childId", id);
    const QRect rect = units.Rect(x, y, width, height);
    button->setGeometry(rect.x(), rect.y(), rect.width(), std::max(rect.height(), button->sizeHint().height()));
  };
  auto checkBox = [&](int id, const char* text, int x, int y, int width, int32_t value) {
    auto* box = new CheckBox(QString::fromUtf8(text), this);
    place(box, id, x, y, width, 10);
    box->setChecked(value != 0);
    return box;
  };

  auto* selectedTrack = new RadioButton(QString::fromUtf8(kSelectedTrackText), this);
  place(selectedTrack, kRecordingSelectedTrack, 20, 20, 180, 10);
  auto* demix = new RadioButton(QString::fromUtf8(kDemixText), this);
  place(demix, kRecordingDemix, 20, 35, 180, 10);
  // The engine keeps the incoming channels for any nonzero value.
  (settings->keepInputChannels != 0 ? demix : selectedTrack)->setChecked(true);

  checkBox(kRecordingMetronome, kMetronomeText, 20, 70, 180,
           settings->metronomeWhileRecording);
  checkBox(kRecordingMerge, kMergeText, 20, 85, 210,
           settings->mergeRecording);

  QCheckBox* quantize = checkBox(kRecordingQuantizeOn, "Quantiser  ", 70, 122, 50, settings->quantizeOn);
  // The text stands left of the box, from the control's left edge.
  quantize->setLayoutDirection(Qt::RightToLeft);

  auto* divisions = new QComboBox(this);
  divisions->setObjectName(ControlName(kRecordingQuantizeList));
  divisions->setProperty("childId", int(kRecordingQuantizeList));
  const QRect listPlace = units.Rect(135, 120, 35, 10);
  divisions->setGeometry(listPlace.x(), listPlace.y(), listPlace.width(),
                         std::max(listPlace.height(), divisions->sizeHint().height()));
  divisions->setMaxVisibleItems(kQuantizeEntryCount);
  for (const char* entry : kQuantizeEntries) divisions->addItem(QString::fromLatin1(entry));
  // A division outside the list (a damaged settings file) selects nothing; OK then keeps it.
  const int division = settings->quantizeDivision;
  divisions->setCurrentIndex(division >= 0 && division < kQuantizeEntryCount ? division : -1);
  divisions->setEnabled(settings->quantizeOn != 0);
  connect(quantize, &QCheckBox::clicked, this, &RecordingOptionsDialog::QuantizeClicked);

  for (int bit = 0; bit < 7; ++bit)
    checkBox(kRecordingFilterNote + bit, kFilterTexts[bit], 255, 25 + 15 * bit, 70, settings->inputFilter & (1 << bit));

  // Created last and lowered in turn, so the frame ends up beneath the group boxes.
  const int tracksRight = group(" Pistes ", 12, 10, 230, 45)->geometry().right();
  const int othersRight = group(" Autres ", 12, 60, 230, 45)->geometry().right();
  group(" Quantisation ", 12, 110, 230, 30);
  const int filtersRight = group(" Filtres ", 245, 10, 93, 130)->geometry().right();
  fitText(kRecordingSelectedTrack, tracksRight);
  fitText(kRecordingDemix, tracksRight);
  fitText(kRecordingMetronome, othersRight);
  fitText(kRecordingMerge, othersRight);
  for (int id = kRecordingFilterNote; id <= kRecordingFilterSysEx; ++id) fitText(id, filtersRight);
  // "Quantiser  " is exactly as wide as its text and box, so the text starts at its left edge;
  // it stops short of the list beside it.
  quantize->resize(std::min(quantize->sizeHint().width(), divisions->x() - quantize->x() - 2), quantize->height());
  // The count-in sits below the panel, left of the buttons, so no control of the layout moves.
  auto* countInLabel = new QLabel(QString::fromUtf8(kCountInText), this);
  countInLabel->setGeometry(units.Rect(12, 152, 45, 10));
  auto* countIn = new QComboBox(this);
  countIn->setObjectName(ControlName(kRecordingCountIn));
  countIn->setProperty("childId", int(kRecordingCountIn));
  const QRect countInPlace = units.Rect(60, 150, 60, 10);
  for (const char* entry : kCountInEntries) countIn->addItem(QString::fromUtf8(entry));
  countIn->setGeometry(countInPlace.x(), countInPlace.y(), std::max(countInPlace.width(), countIn->sizeHint().width()),
                       std::max(countInPlace.height(), countIn->sizeHint().height()));
  countIn->setCurrentIndex(std::clamp(options->countInBars, 0, 2));
  countInLabel->setBuddy(countIn);
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  panel->setGeometry(units.Rect(5, 5, 340, 140));
  panel->lower();

  auto button = [&](int id, const char* text, int x) {
    auto* item = new QPushButton(QString::fromUtf8(text), this);
    item->setObjectName(ControlName(id));
    item->setProperty("childId", id);
    item->setGeometry(units.Rect(x, 150, 70, 14));
    return item;
  };
  okButton = button(1, "OK", 190);
  okButton->setDefault(true);
  okButton->setAutoDefault(true);
  cancelButton = button(2, "Annuler", 265);
  cancelButton->setAutoDefault(false);
  connect(okButton, &QPushButton::clicked, this, &RecordingOptionsDialog::Accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QAbstractButton* RecordingOptionsDialog::Button(int id) const {
  return findChild<QAbstractButton*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

QComboBox* RecordingOptionsDialog::CountInList() const {
  return findChild<QComboBox*>(ControlName(kRecordingCountIn), Qt::FindDirectChildrenOnly);
}

QComboBox* RecordingOptionsDialog::QuantizeList() const {
  return findChild<QComboBox*>(ControlName(kRecordingQuantizeList), Qt::FindDirectChildrenOnly);
}

void RecordingOptionsDialog::QuantizeClicked(bool checked) {
  settings->quantizeOn = checked ? 1 : 0;
  QuantizeList()->setEnabled(checked);
}

void RecordingOptionsDialog::Accept() {
  const int division = QuantizeList()->currentIndex();
  if (division >= 0) settings->quantizeDivision = division;
  settings->keepInputChannels = Button(kRecordingDemix)->isChecked() ? 1 : 0;
  settings->metronomeWhileRecording = Button(kRecordingMetronome)->isChecked() ? 1 : 0;
  settings->mergeRecording = Button(kRecordingMerge)->isChecked() ? 1 : 0;
  int32_t filter = 0;
  for (int bit = 0; bit < 7; ++bit)
    if (Button(kRecordingFilterNote + bit)->isChecked()) filter |= 1 << bit;
  settings->inputFilter = filter;
  options->countInBars = std::max(CountInList()->currentIndex(), 0);
  done(1);
}

int RunRecordingOptionsDialog(QWidget* owner, CMidiEngine& engine) {
  RecordingOptionsDialog dialog(owner, engine);
  return Platform().RunModal(dialog);
}
