/*
 * Chooses the MIDI ports, the clock output and the sound of the built-in synthesizer, and can play
 * a test note with the choices shown. The constructor reads the engine's state and remembers the
 * sound it found. The test note may put a new sound in force early; cancelling puts the remembered
 * one back, while OK applies everything, reopens the devices and records the choices. Changes to
 * the sound or the devices are held back while the engine plays or records. A sounding test note
 * is ended before the output is reopened and when the dialog goes away.
 */
#include "dialogs/midi_devices_dialog.h"
#include "dialogs/dialog_units.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QCheckBox>
#include <QLabel>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "engine/midi_engine.h"
#include "engine/platform/builtin_synth.h"
#include "engine/platform/soundfont_files.h"
#include "model/settings.h"
#include "ui/platform_services.h"
#include "ui/sound_settings.h"

// Accept shows this when OK is pressed during playback or recording, and the dialog then stays
// open.
const char* const kMidiDevicesBusyText =
    " Avant de réinitier le périphérique MIDI, vous  \n devez d'arreter la lecture ou l'enregistrement. ";

namespace {

// The entry is recognised by its empty item data, not by this text.
const char* const kOtherSoundFontText = "Autre...";

// The audio drivers offered, with the settings file's names for them ("" lets the synthesizer try each).
constexpr struct {
  const char* text;
  const char* name;
} kAudioDrivers[] = {{"automatique", ""}, {"PulseAudio", "pulseaudio"}, {"ALSA", "alsa"}, {"JACK", "jack"}};

// Middle C at a moderate velocity on the first channel.
constexpr uint32_t kTestNoteOn = 0x90 | (60u << 8) | (100u << 16);
// A short message is packed from the low byte up: status, note, velocity. The note-on above is
// 0x643C90 and this note-off, with velocity 0, is 0x3C80.
constexpr uint32_t kTestNoteOff = 0x80 | (60u << 8);

QString SoundFontMessage(const QString& path) {
  return QStringLiteral("La banque de sons « %1 » ne peut pas être chargée.").arg(QFileInfo(path).fileName());
}

// Fills a list with the devices' names and a table with their numbers, and selects the entry
// of `wanted`, else the first.
void FillList(QComboBox* list, std::vector<int>& table, const std::vector<MidiDeviceInfo>& devices, int wanted) {
  // Row i of the list belongs to place i of the table. Only the table is cleared, so the list must
  // come in empty.
  table.clear();
  table.reserve(devices.size());
  for (const MidiDeviceInfo& device : devices) {
    // Device names come from the system (and the synthesizer's from our source) as UTF-8.
    list->addItem(QString::fromStdString(device.name));
    table.push_back(device.index);
  }
  // Without devices the list keeps no selection, and SelectedDevice later returns false.
  if (table.empty()) return;
  const auto found = std::find(table.begin(), table.end(), wanted);
  // With the table {-1, 0, 2}, a wanted 2 selects row 2, and a wanted 5, which is absent, selects
  // row 0.
  list->setCurrentIndex(found == table.end() ? 0 : static_cast<int>(found - table.begin()));
}

// The device number of the list's selection, or false when nothing is selected.
bool SelectedDevice(const QComboBox* list, const std::vector<int>& table, int& device) {
  const int position = list->currentIndex();
  if (position < 0 || position >= static_cast<int>(table.size())) return false;
  device = table[static_cast<size_t>(position)];
  return true;
}

}  // namespace

MidiDevicesDialog::MidiDevicesDialog(QWidget* owner, CMidiEngine& midiEngine)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      engine(midiEngine) {
  setObjectName(QStringLiteral("MidiDevicesDialog"));
  setWindowTitle(QStringLiteral("Périphérique MIDI"));
  setFont(QApplication::font());
  const DialogUnits units(font());
  setFixedSize(units.Rect(0, 0, kWidthDialogUnits, kHeightDialogUnits).size());

  // The frame is made before the labels and lists laid over it, because later siblings are stacked
  // above earlier ones.
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  panel->setGeometry(units.Rect(5, 5, 220, 68));

  auto label = [&](const char* text, int x, int y) {
    auto* item = new QLabel(QString::fromUtf8(text), this);
    item->setGeometry(units.Rect(x, y, 100, 10));
  };
  auto list = [&](int id, int x, int y, int dropHeight) {
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("control%1").arg(id));
    box->setProperty("childId", id);
    const QRect place = units.Rect(x, y, 200, 10);
    box->setGeometry(place.x(), place.y(), place.width(), std::max(place.height(), box->sizeHint().height()));
    box->setMaxVisibleItems(std::max(1, (dropHeight - 12) / 8));
    return box;
  };

  const Settings* settings = engine.GetSettings();
  // Reading the lists brings the record's numbers up to date with the open ports' names (or
  // falls back when one left): the selection is taken only after.
  const std::vector<MidiDeviceInfo> outputDevices = engine.GetOutputDevices();
  const std::vector<MidiDeviceInfo> inputDevices = engine.GetInputDevices();
  label("Périphérique MidiOut:", 15, 10);
  QComboBox* outputs = list(kMidiDevicesOutputList, 15, 20, 100);
  // The engine may have no settings record; -1 is then wanted for the output and 0 for the input.
  FillList(outputs, outputTable, outputDevices, settings ? settings->outputDevice : -1);
  label("Périphérique MidiIn:", 15, 40);
  QComboBox* inputs = list(kMidiDevicesInputList, 15, 50, 100);
  FillList(inputs, inputTable, inputDevices, settings ? settings->inputDevice : 0);

  // Below the panel, left of the buttons, so no control of the layout moves.
  auto* clock = new QCheckBox(QStringLiteral(" Horloge MIDI"), this);
  clock->setObjectName(QStringLiteral("control%1").arg(int(kMidiDevicesClockOut)));
  clock->setProperty("childId", int(kMidiDevicesClockOut));
  const QRect clockPlace = units.Rect(8, 80 + kSoundPanelDialogUnits, 70, 10);
  clock->setGeometry(clockPlace.x(), clockPlace.y(), std::min(clock->sizeHint().width(), units.Rect(0, 0, 70, 0).width()),
                     std::max(clockPlace.height(), clock->sizeHint().height()));
  clock->setChecked(engine.GetTransportOptions().midiClockOut != 0);

  auto button = [&](int id, const char* text, int x) {
    auto* item = new QPushButton(QString::fromUtf8(text), this);
    item->setObjectName(QStringLiteral("control%1").arg(id));
    item->setProperty("childId", id);
    item->setGeometry(units.Rect(x, 78 + kSoundPanelDialogUnits, 70, 14));
    return item;
  };
  okButton = button(1, "OK", 80);
  okButton->setDefault(true);
  okButton->setAutoDefault(true);
  cancelButton = button(2, "Annuler", 155);
  // An auto-default button takes over the Enter key when it has the focus; without it, Enter stays
  // with OK.
  cancelButton->setAutoDefault(false);
  connect(okButton, &QPushButton::clicked, this, &MidiDevicesDialog::Accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  AddSoundChoices(units);
}

// The timer that ends the test note is tied to this object and dies with it, so a note still
// sounding is ended here. The engine must therefore outlive the dialog.
MidiDevicesDialog::~MidiDevicesDialog() { EndTestNote(); }

void MidiDevicesDialog::AddSoundChoices(const DialogUnits& units) {
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  panel->setGeometry(units.Rect(5, 76, 220, 48));
  auto label = [&](const char* text, QRect place) {
    auto* item = new QLabel(QString::fromUtf8(text), this);
    item->setGeometry(place);
  };
  auto list = [&](int id, QRect place) {
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("control%1").arg(id));
    box->setProperty("childId", id);
    box->setGeometry(place.x(), place.y(), place.width(), std::max(place.height(), box->sizeHint().height()));
    return box;
  };

  const BuiltinSynthOptions options = engine.GetSynthOptions();
  // These two keep the sound as it was on opening. reject restores it, and Accept compares the
  // choices with it.
  engineSoundFont = QFile::decodeName(options.soundFont.c_str());
  engineAudioDriver = QString::fromStdString(options.audioDriver);

  label("Banque de sons:", units.Rect(15, 80, 100, 10));
  QComboBox* soundFonts = list(kMidiDevicesSoundFontList, units.Rect(15, 90, 200, 10));
  for (const SoundFontFile& file : FindSoundFonts())
    soundFonts->addItem(QString::fromStdString(file.name), QString::fromStdString(file.path));
  // What the synthesizer plays with now: the one it was given, else the system's own.
  const QString current = engineSoundFont.isEmpty() ? QString::fromStdString(FindSystemSoundFont()) : engineSoundFont;
  // A soundfont in use that the search did not find gets a row of its own, so the list can show
  // it.
  if (!current.isEmpty() && soundFonts->findData(current) < 0)
    soundFonts->insertItem(0, QFileInfo(current).fileName(), current);
  soundFonts->addItem(QString::fromUtf8(kOtherSoundFontText), QString());
  // An empty path is not searched for, since it would match the empty data of the last entry.
  soundFontPosition = current.isEmpty() ? -1 : soundFonts->findData(current);
  soundFonts->setCurrentIndex(soundFontPosition);
  // Read after the selection is made, because ChosenSoundFont looks at the current row. The signal
  // is connected after that, so filling the list does not run SoundFontChosen.
  openedSoundFont = ChosenSoundFont();
  connect(soundFonts, &QComboBox::currentIndexChanged, this, &MidiDevicesDialog::SoundFontChosen);

  label("Pilote audio:", units.Rect(15, 108, 50, 10));
  QComboBox* drivers = list(kMidiDevicesAudioDriverList, units.Rect(65, 107, 75, 10));
  for (const auto& driver : kAudioDrivers) drivers->addItem(QString::fromUtf8(driver.text), QString::fromUtf8(driver.name));
  // A driver name that is not in the table is not found, and -1 becomes row 0, the automatic
  // choice.
  drivers->setCurrentIndex(std::max(0, drivers->findData(engineAudioDriver)));

  auto* test = new QPushButton(QStringLiteral("Jouer une note"), this);
  test->setObjectName(QStringLiteral("control%1").arg(int(kMidiDevicesTestNote)));
  test->setProperty("childId", int(kMidiDevicesTestNote));
  test->setAutoDefault(false);
  test->setGeometry(units.Rect(145, 106, 70, 14));
  connect(test, &QPushButton::clicked, this, &MidiDevicesDialog::PlayTestNote);
}

QPushButton* MidiDevicesDialog::TestNoteButton() const {
  return findChild<QPushButton*>(QStringLiteral("control%1").arg(int(kMidiDevicesTestNote)), Qt::FindDirectChildrenOnly);
}

// An empty result means that no row is selected.
QString MidiDevicesDialog::ChosenSoundFont() const {
  const QComboBox* list = List(kMidiDevicesSoundFontList);
  return list && list->currentIndex() >= 0 ? list->currentData().toString() : QString();
}

QString MidiDevicesDialog::ChosenAudioDriver() const {
  const QComboBox* list = List(kMidiDevicesAudioDriverList);
  return list && list->currentIndex() >= 0 ? list->currentData().toString() : QString();
}

// Accepts a row only once its file has proved loadable, and otherwise returns to the last accepted
// row. The engine is not touched here: the choice takes effect with the test note or OK.
void MidiDevicesDialog::SoundFontChosen(int position) {
  QComboBox* list = List(kMidiDevicesSoundFontList);
  // Choosing the accepted row again needs no second load test.
  if (position < 0 || position == soundFontPosition) return;
  QString path = list->itemData(position).toString();
  const bool other = path.isEmpty();
  if (other) {
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.title = QStringLiteral("Banque de sons");
    request.filterDescription = QStringLiteral("Banques de sons (*.sf2 *.sf3)");
    request.pattern = QStringLiteral("*.sf2 *.sf3");
    request.defaultExtension = QStringLiteral("sf2");
    path = Platform().ChooseFile(this, request);
  }
  // An empty path here means the file dialog gave no file; the list then goes back without a
  // message.
  const bool loads = !path.isEmpty() && CanLoadSoundFont(QFile::encodeName(path).toStdString());
  if (!loads) {
    if (!path.isEmpty())
      Platform().ShowMessage(this, SoundFontMessage(path), QStringLiteral("Quorla"), MessageButtons::Ok, MessageIcon::Warning);
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(soundFontPosition);
    return;
  }
  // Inserting or selecting a row would emit the signal again and run this method, with its load
  // test, a second time.
  const QSignalBlocker quiet(list);
  if (other) {
    position = list->findData(path);
    if (position < 0) {
      // With three soundfonts the last entry is row 3; the new file takes row 3 and the last entry
      // moves to 4. Earlier rows keep their numbers.
      position = list->count() - 1;  // just before « Autre... »
      list->insertItem(position, QFileInfo(path).fileName(), path);
    }
    list->setCurrentIndex(position);
  }
  soundFontPosition = position;
}

// If the engine had no soundfont named and the list shows the system's file, leaving it or coming
// back to it yields an empty name; another row yields its path.
BuiltinSynthOptions MidiDevicesDialog::WantedSound() const {
  BuiltinSynthOptions wanted{QFile::encodeName(engineSoundFont).toStdString(), ChosenAudioDriver().toStdString()};
  // An untouched soundfont list keeps what the engine had (the system's own stays unnamed).
  if (ChosenSoundFont() != openedSoundFont) wanted.soundFont = QFile::encodeName(ChosenSoundFont()).toStdString();
  return wanted;
}

void MidiDevicesDialog::ApplySound() {
  // Leaves the sound as it is while the engine plays or records; PlayTestNote finds out by
  // comparing the options before and after.
  if (engine.playing.load() || engine.recording.load()) return;
  const BuiltinSynthOptions now = engine.GetSynthOptions();
  const BuiltinSynthOptions wanted = WantedSound();
  // Without a change the output is not reopened, so repeated test notes do not restart it.
  if (wanted.soundFont == now.soundFont && wanted.audioDriver == now.audioDriver) return;
  engine.SetSynthOptions(wanted);
  const Settings* settings = engine.GetSettings();
  // The output is reopened so that it plays with the new options, but only if one is open and the
  // settings name device -1, the one that depends on them.
  if (engine.HasOutput() && settings && settings->outputDevice == -1) engine.OpenOutput(-1);
}

void MidiDevicesDialog::PlayTestNote() {
  // A note still sounding gets its note-off before ApplySound may reopen the output.
  EndTestNote();
  const BuiltinSynthOptions before = engine.GetSynthOptions();
  ApplySound();
  const BuiltinSynthOptions after = engine.GetSynthOptions();
  // Records that the engine's sound now differs from the one before the test, so that reject knows
  // to restore it.
  if (before.soundFont != after.soundFont || before.audioDriver != after.audioDriver) soundApplied = true;
  engine.SendShortMessage(kTestNoteOn);
  testNoteSounding = true;
  QTimer::singleShot(kTestNoteMs, this, &MidiDevicesDialog::EndTestNote);
}

void MidiDevicesDialog::EndTestNote() {
  // The timer, a further test, OK, cancelling and the destructor all come here; the flag ensures
  // that a note-on is answered by one note-off at most.
  if (!testNoteSounding) return;
  testNoteSounding = false;
  engine.SendShortMessage(kTestNoteOff);
}

// Escape and the close box also end here, so they undo the test sound just as the cancel button
// does.
void MidiDevicesDialog::reject() {
  EndTestNote();
  // What the test note put in force goes back to what the engine had.
  if (soundApplied && !engine.playing.load() && !engine.recording.load()) {
    // Restores the sound remembered on opening, however many test notes were played with other
    // choices since.
    engine.SetSynthOptions({QFile::encodeName(engineSoundFont).toStdString(), engineAudioDriver.toStdString()});
    const Settings* settings = engine.GetSettings();
    if (engine.HasOutput() && settings && settings->outputDevice == -1) engine.OpenOutput(-1);
    soundApplied = false;
  }
  QDialog::reject();
}

QCheckBox* MidiDevicesDialog::ClockOutBox() const {
  return findChild<QCheckBox*>(QStringLiteral("control%1").arg(int(kMidiDevicesClockOut)), Qt::FindDirectChildrenOnly);
}

QComboBox* MidiDevicesDialog::List(int id) const {
  return findChild<QComboBox*>(QStringLiteral("control%1").arg(id), Qt::FindDirectChildrenOnly);
}

void MidiDevicesDialog::Accept() {
  // The timer thread sends on the output and the input thread records while the transport
  // runs: the devices are swapped only when it is still.
  if (engine.playing.load() || engine.recording.load()) {
    Platform().ShowMessage(this, QString::fromUtf8(kMidiDevicesBusyText), QStringLiteral("Quorla"),
                           MessageButtons::Ok, MessageIcon::Information);
    return;
  }
  Settings* settings = engine.GetSettings();
  // The note-off must go out before the output is closed below, or it would reach the reopened
  // device instead.
  EndTestNote();
  // The sound goes first, so the output reopened below already plays with it.
  const BuiltinSynthOptions wanted = WantedSound();
  engine.SetSynthOptions(wanted);
  // Compared with the sound on opening, not with the engine's present one, which the test note may
  // already have changed. Untouched choices are not saved.
  if (ChosenSoundFont() != openedSoundFont || ChosenAudioDriver() != engineAudioDriver)
    SaveSoundChoices(wanted.soundFont, wanted.audioDriver);
  int device = 0;
  // With nothing selected the output stays as it is. Otherwise it is closed and opened again even
  // for the same device, which brings the new sound into force.
  if (SelectedDevice(List(kMidiDevicesOutputList), outputTable, device)) {
    engine.CloseOutput();
    engine.OpenOutput(device);
    if (settings) settings->outputDevice = device;
  }
  if (SelectedDevice(List(kMidiDevicesInputList), inputTable, device)) {
    // An open input is reset and closed before the chosen device is opened and started.
    if (engine.HasInput()) {
      engine.ResetInput();
      engine.CloseInput();
    }
    engine.OpenInput(device);
    engine.StartInput();
    if (settings) settings->inputDevice = device;
  }
  engine.GetTransportOptions().midiClockOut = ClockOutBox()->isChecked() ? 1 : 0;
  // Closes without passing through reject, so the sound applied above is not rolled back.
  done(1);
}

int RunMidiDevicesDialog(QWidget* owner, CMidiEngine& engine) {
  // The dialog lives on the stack, so its destructor runs, and ends any test note, before this
  // returns to the caller.
  MidiDevicesDialog dialog(owner, engine);
  return Platform().RunModal(dialog);
}
