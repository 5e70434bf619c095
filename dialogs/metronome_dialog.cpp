/*
 * Edits the metronome values of a song through two matching columns of controls, one for the beat
 * and one for the bar. The constructor fills the lists so that a row's index is the value it
 * stands for, and selects the song's values. Nothing is written until OK, when Accept gathers the
 * controls into a copy, hands it to the song as one edit step and, if asked, copies it to the
 * defaults in the settings. Control numbers tie it together: they name the widgets and lead
 * ValueOf to the field each one edits.
 */
#include "dialogs/metronome_dialog.h"
#include "dialogs/dialog_units.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "model/settings.h"
#include "model/song.h"
#include "ui/platform_services.h"

namespace {

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The word of MetronomeSettings a control edits.
int32_t* ValueOf(MetronomeSettings& values, int id) {
  // The pointer leads into the caller's structure. Accept dereferences it without a test, so an id
  // in kListIds or kCheckIds must have a case here; kMetronomeSaveDefaults has none and is read
  // separately.
  switch (id) {
    case kMetronomeBeatOn: return &values.beatClickOn;
    case kMetronomeBarOn: return &values.barClickOn;
    case kMetronomeBeatNote: return &values.beatNote;
    case kMetronomeBarNote: return &values.barNote;
    case kMetronomeBeatVelocity: return &values.beatVelocity;
    case kMetronomeBarVelocity: return &values.barVelocity;
    case kMetronomeBeatChannel: return &values.beatChannel;
    case kMetronomeBarChannel: return &values.barChannel;
    default: return nullptr;
  }
}

const int kListIds[] = {kMetronomeBeatNote,     kMetronomeBarNote,     kMetronomeBeatVelocity,
                        kMetronomeBarVelocity,  kMetronomeBeatChannel, kMetronomeBarChannel};
const int kCheckIds[] = {kMetronomeBeatOn, kMetronomeBarOn};

}  // namespace

QString MetronomeNoteText(int note) {
  // The range test keeps the index into kNoteNames valid, as a negative note would give a negative
  // remainder. Note 0 gives " C-2" and note 127 gives " G8", from 127 % 12 = 7 and 127 / 12 - 2 =
  // 8.
  if (note < 0 || note > 127) return QString();
  return QStringLiteral(" %1%2").arg(QLatin1String(kNoteNames[note % 12])).arg(note / 12 - 2);
}

MetronomeDialog::MetronomeDialog(QWidget* owner, CSong& songToEdit, Settings& settingsRecord)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      song(songToEdit), settings(settingsRecord) {
  setObjectName(QStringLiteral("MetronomeDialog"));
  setWindowTitle(QStringLiteral("Métronome"));
  setFont(QApplication::font());
  const DialogUnits units(font());
  setFixedSize(units.Rect(0, 0, kWidthDialogUnits, kHeightDialogUnits).size());

  auto group = [&](const char* title, int x) {
    // The box is a sibling of the controls it surrounds, not their parent: CheckBox and List
    // search the dialog's direct children only. Lowering it keeps it behind them.
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    box->setAlignment(Qt::AlignHCenter);
    box->setGeometry(units.Rect(x, 2, 93, 75));
    box->lower();
  };
  group(" Temps ", 5);
  group(" Mesures ", 102);

  auto checkBox = [&](int id, const char* text, const QRect& place) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(QStringLiteral("control%1").arg(id));
    box->setProperty("childId", id);
    // The text stands left of the box, from the control's left edge.
    box->setLayoutDirection(Qt::RightToLeft);
    // A right-to-left check box is laid out from its right edge, so the width is cut to what it
    // needs; in a wider control the text would drift away from the left edge.
    box->setGeometry(place.x(), place.y(), std::min(place.width(), box->sizeHint().width()),
                     std::max(place.height(), box->sizeHint().height()));
    return box;
  };
  auto label = [&](const char* text, int x, int y) {
    auto* item = new QLabel(QString::fromUtf8(text), this);
    item->setGeometry(units.Rect(x, y, 40, 10));
  };
  auto list = [&](int id, int x, int y, int dropHeight) {
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("control%1").arg(id));
    box->setProperty("childId", id);
    const QRect place = units.Rect(x, y, 40, 10);
    box->setGeometry(place.x(), place.y(), place.width(), std::max(place.height(), box->sizeHint().height()));
    // Turns a drop-down height in dialog units into rows: 75 gives (75 - 12) / 8 = 7, and 155
    // gives 17, enough for the 16 channels without scrolling.
    box->setMaxVisibleItems(std::max(1, (dropHeight - 12) / 8));
    return box;
  };

  const MetronomeSettings& values = song.metronome;
  for (int column = 0; column < 2; ++column) {
    const bool bar = column == 1;
    const int x = bar ? 112 : 15;
    QCheckBox* on = checkBox(bar ? kMetronomeBarOn : kMetronomeBeatOn, "Activer", units.Rect(x, 15, 50, 10));
    on->setChecked((bar ? values.barClickOn : values.beatClickOn) != 0);

    label("Note:", x, 30);
    QComboBox* notes = list(bar ? kMetronomeBarNote : kMetronomeBeatNote, x + 40, 30, 75);
    // Notes and velocities are added from 0 without gaps, because the index itself is stored as
    // the value.
    for (int n = 0; n < 128; ++n) notes->addItem(MetronomeNoteText(n));
    label("Velocité:", x, 45);
    QComboBox* velocities = list(bar ? kMetronomeBarVelocity : kMetronomeBeatVelocity, x + 40, 45, 75);
    for (int v = 0; v < 128; ++v) velocities->addItem(QStringLiteral(" %1").arg(v));
    label("Canal:", x, 60);
    QComboBox* channels = list(bar ? kMetronomeBarChannel : kMetronomeBeatChannel, x + 40, 60, 155);
    // Channels are shown from 1 but stored from 0, so a stored 9 selects the row " 10".
    for (int c = 1; c <= 16; ++c) channels->addItem(QStringLiteral(" %1").arg(c));

    // A value outside a list (a damaged file) selects nothing; OK then keeps it as it was.
    notes->setCurrentIndex(bar ? values.barNote : values.beatNote);
    velocities->setCurrentIndex(bar ? values.barVelocity : values.beatVelocity);
    channels->setCurrentIndex(bar ? values.barChannel : values.beatChannel);
  }

  QCheckBox* save = checkBox(kMetronomeSaveDefaults, " Sauvegarder ces valeurs", units.Rect(15, 82, 150, 10));
  save->setChecked(true);

  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setObjectName(QStringLiteral("control1"));
  okButton->setProperty("childId", 1);
  okButton->setDefault(true);
  okButton->setAutoDefault(true);
  okButton->setGeometry(units.Rect(70, 105, 60, 14));
  connect(okButton, &QPushButton::clicked, this, &MetronomeDialog::Accept);
}

// Gives null when no direct child has both this number and this type, for example for the number
// of a list.
QCheckBox* MetronomeDialog::CheckBox(int id) const {
  return findChild<QCheckBox*>(QStringLiteral("control%1").arg(id), Qt::FindDirectChildrenOnly);
}

QComboBox* MetronomeDialog::List(int id) const {
  return findChild<QComboBox*>(QStringLiteral("control%1").arg(id), Qt::FindDirectChildrenOnly);
}

void MetronomeDialog::Accept() {
  // Starting from the song's present values lets a field whose list has no selection pass through
  // unchanged.
  MetronomeSettings values = song.metronome;
  for (int id : kCheckIds) *ValueOf(values, id) = CheckBox(id)->isChecked() ? 1 : 0;
  for (int id : kListIds) {
    const int index = List(id)->currentIndex();
    if (index >= 0) *ValueOf(values, id) = index;
  }
  {
    // The braces end the edit step before the defaults are handled, so the step covers the song
    // alone.
    EditStepScope step(song, "Métronome");
    song.SetMetronome(values);
  }
  if (CheckBox(kMetronomeSaveDefaults)->isChecked()) {
    // The defaults are told apart by position alone, and the order differs from that of the
    // control numbers: the bar comes before the beat in each pair. A beat note of 37 goes to place
    // 3.
    const int32_t words[8] = {values.barClickOn, values.beatClickOn, values.barNote,    values.beatNote,
                              values.barChannel, values.beatChannel, values.barVelocity, values.beatVelocity};
    for (int i = 0; i < 8; ++i) settings.metronomeDefaults[i] = words[i];
  }
  done(1);
}

// The dialog keeps references to the song and the settings, so both must stay alive until it has
// closed.
int RunMetronomeDialog(QWidget* owner, CSong& song, Settings& settings) {
  MetronomeDialog dialog(owner, song, settings);
  return Platform().RunModal(dialog);
}
