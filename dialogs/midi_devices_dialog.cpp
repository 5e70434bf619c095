#include "dialogs/midi_devices_dialog.h"
#include "dialogs/dialog_units.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "engine/midi_engine.h"
#include "model/settings.h"
#include "shell/platform_services.h"

const char* const kMidiDevicesBusyText =
    " Avant de réinitier le périphérique MIDI, vous  \n devez d'arreter la lecture ou l'enregistrement. ";

namespace {

// Fills a list with the devices' names and a table with their numbers, and selects the entry
// of `wanted`, else the first.
void FillList(QComboBox* list, std::vector<int>& table, const std::vector<MidiDeviceInfo>& devices, int wanted) {
  table.clear();
  table.reserve(devices.size());
  for (const MidiDeviceInfo& device : devices) {
    // Device names come from the system (and the synthesizer's from our source) as UTF-8.
    list->addItem(QString::fromStdString(device.name));
    table.push_back(device.index);
  }
  if (table.empty()) return;
  const auto found = std::find(table.begin(), table.end(), wanted);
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
  FillList(outputs, outputTable, outputDevices, settings ? settings->outputDevice : -1);
  label("Périphérique MidiIn:", 15, 40);
  QComboBox* inputs = list(kMidiDevicesInputList, 15, 50, 100);
  FillList(inputs, inputTable, inputDevices, settings ? settings->inputDevice : 0);

  // Below the panel, left of the buttons, so no control of the layout moves.
  auto* clock = new QCheckBox(QStringLiteral(" Horloge MIDI"), this);
  clock->setObjectName(QStringLiteral("control%1").arg(int(kMidiDevicesClockOut)));
  clock->setProperty("childId", int(kMidiDevicesClockOut));
  const QRect clockPlace = units.Rect(8, 80, 70, 10);
  clock->setGeometry(clockPlace.x(), clockPlace.y(), std::min(clock->sizeHint().width(), units.Rect(0, 0, 70, 0).width()),
                     std::max(clockPlace.height(), clock->sizeHint().height()));
  clock->setChecked(engine.GetTransportOptions().midiClockOut != 0);

  auto button = [&](int id, const char* text, int x) {
    auto* item = new QPushButton(QString::fromUtf8(text), this);
    item->setObjectName(QStringLiteral("control%1").arg(id));
    item->setProperty("childId", id);
    item->setGeometry(units.Rect(x, 78, 70, 14));
    return item;
  };
  okButton = button(1, "OK", 80);
  okButton->setDefault(true);
  okButton->setAutoDefault(true);
  cancelButton = button(2, "Annuler", 155);
  cancelButton->setAutoDefault(false);
  connect(okButton, &QPushButton::clicked, this, &MidiDevicesDialog::Accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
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
  int device = 0;
  if (SelectedDevice(List(kMidiDevicesOutputList), outputTable, device)) {
    engine.CloseOutput();
    engine.OpenOutput(device);
    if (settings) settings->outputDevice = device;
  }
  if (SelectedDevice(List(kMidiDevicesInputList), inputTable, device)) {
    if (engine.HasInput()) {
      engine.ResetInput();
      engine.CloseInput();
    }
    engine.OpenInput(device);
    engine.StartInput();
    if (settings) settings->inputDevice = device;
  }
  engine.GetTransportOptions().midiClockOut = ClockOutBox()->isChecked() ? 1 : 0;
  done(1);
}

int RunMidiDevicesDialog(QWidget* owner, CMidiEngine& engine) {
  MidiDevicesDialog dialog(owner, engine);
  return Platform().RunModal(dialog);
}
