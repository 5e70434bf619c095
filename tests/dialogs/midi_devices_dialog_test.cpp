// The MIDI devices dialog: the device lists it shows, the devices it reopens in the engine and
// stores in the settings on OK, its refusal while the transport runs, and cancelling.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>
#include <optional>

#include "dialogs/midi_devices_dialog.h"
#include "engine/midi_engine.h"
#include "engine/platform/builtin_synth.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "engine/platform/soundfont_files.h"
#include "engine/platform/system_midi_ports.h"
#include "model/settings.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/main_frame.h"
#include "ui/scripted_platform_services.h"
#include "ui/settings_file.h"
#include "ui/sound_settings.h"

namespace {

// Recording ports that also log which devices were opened, and can report other device lists
// than their own (a platform without a synthesizer, numbers with gaps).
class LoggingPorts : public RecordingMidiPorts {
public:
  LoggingPorts(TimerService* clock, int outputCount, int inputCount)
      : RecordingMidiPorts(clock, outputCount, inputCount) {}

  // An override counts as soon as it is set, even when it is an empty vector, which stands for a
  // platform without devices. Only an unset one falls back to the base class's list.
  std::vector<MidiDeviceInfo> ListOutputs() override {
    return outputList ? *outputList : RecordingMidiPorts::ListOutputs();
  }
  std::vector<MidiDeviceInfo> ListInputs() override {
    return inputList ? *inputList : RecordingMidiPorts::ListInputs();
  }
  // The number is logged before the base class tries to open the device, so a refused or
  // impossible open is recorded too. Tests can therefore tell "not attempted" from "attempted and
  // failed".
  std::unique_ptr<MidiOutPort> OpenOutput(int device) override {
    openedOutputs.push_back(device);
    return RecordingMidiPorts::OpenOutput(device);
  }
  std::unique_ptr<MidiInPort> OpenInput(int device, MidiInputCallback callback) override {
    openedInputs.push_back(device);
    return RecordingMidiPorts::OpenInput(device, std::move(callback));
  }

  // Unset by default. A test assigns them after building the Rig and before building the dialog,
  // which fills its lists in its constructor.
  std::optional<std::vector<MidiDeviceInfo>> outputList, inputList;
  std::vector<int> openedOutputs, openedInputs;  // every open asked for, in order
};

// An engine on a manual clock and logging ports, initialised like the program does it.
struct Rig {
  // The default is two outputs and two inputs, with the synthesizer (-1) as output and device 0 as
  // input. The device numbers need not exist; tests use that to imitate settings from another
  // machine.
  explicit Rig(int outputCount = 2, int inputCount = 2, int outputDevice = -1, int inputDevice = 0) {
    SetDefaultSettings(settings);
    // These have to be set before Init(), which opens the devices named in the settings. That is
    // why openedOutputs and openedInputs already hold one entry each when a test begins.
    settings.outputDevice = outputDevice;
    settings.inputDevice = inputDevice;
    song.Reset();
    auto clockOwned = std::make_unique<ManualTimerService>();
    // The ports get the raw clock pointer while clockOwned still holds it. Moving the unique_ptr
    // into the engine afterwards does not move the clock itself, so the pointer stays valid.
    auto portsOwned = std::make_unique<LoggingPorts>(clockOwned.get(), outputCount, inputCount);
    // Ownership passes to the engine on the next line; this pointer only observes and is valid as
    // long as the engine lives.
    ports = portsOwned.get();
    engine = std::make_unique<CMidiEngine>(&settings, std::move(portsOwned), std::move(clockOwned));
    engine->Init(&song);
    engine->StartInput();
  }
  // Stops the transport before shutting the engine down, so a test may end while it is still
  // playing.
  ~Rig() {
    engine->Stop();
    engine->Shutdown();
  }

  // The order of the members matters. The engine uses the song and the settings through pointers,
  // and members are destroyed in reverse order, so the engine, declared last, goes first.
  Settings settings{};
  CSong song{&settings};
  LoggingPorts* ports = nullptr;
  std::unique_ptr<CMidiEngine> engine;
};

QStringList Entries(const QComboBox* list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
  return entries;
}

// Setting the index emits the list's change signal, so the dialog reacts during this call, up to
// showing a message or asking for a file. Choosing the entry that is already current emits
// nothing. A missing text fails the test but ends only this helper.
void Choose(QComboBox* list, const QString& text) {
  const int index = list->findText(text);
  QVERIFY2(index >= 0, qPrintable(text));
  list->setCurrentIndex(index);
}

// The device the last message sent went to, or -2 when nothing was sent.
int LastSentDevice(const RecordingMidiPorts& ports) {
  // The value for "nothing sent" cannot be -1, because that is the synthesizer's device number.
  const auto sent = ports.Sent();
  return sent.empty() ? -2 : sent.back().device;
}

// A soundfont the machine has (the tests' fixed choice, whatever default-GM.sf2 points to).
const char* const kSystemSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Replaces an existing file, and returns true only when every byte was accepted. It does not
// create folders, so the parent must exist.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The user's soundfont folder, made for one test: a soundfont that loads, one that does not,
// an upper-case .SF3 ending and a file that is no soundfont.
struct SoundFontFolder {
  QTemporaryDir data;
  // Read by the member initializer, which runs before the constructor body replaces the variable.
  QByteArray before = qgetenv("XDG_DATA_HOME");
  SoundFontFolder() {
    // The folder has to exist first: neither QFile::copy nor WriteFile creates one.
    QDir(data.path()).mkpath("soundfonts");
    QFile::copy(kSystemSoundFont, Path("mine.sf2"));
    // A RIFF header of the soundfont type with nothing behind it: 4 bytes of tag, 4 of length, 4
    // of type. The explicit 12 is needed because the literal contains zero bytes, at which a plain
    // C string would end.
    WriteFile(Path("broken.sf2"), QByteArray("RIFF\x04\0\0\0sfbk", 12));
    WriteFile(Path("Small.SF3"), "not really");
    WriteFile(Path("notes.txt"), "text");
    // Points the user's data folder at the temporary one. It has to happen before a dialog is
    // built, so tests declare this object ahead of the dialog.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  }
  ~SoundFontFolder() {
    // qgetenv returns an empty array for an unset variable as well as for an empty one; both end
    // up unset. Restoring matters because the environment is shared by all the tests of this
    // process.
    if (before.isEmpty()) qunsetenv("XDG_DATA_HOME"); else qputenv("XDG_DATA_HOME", before);
  }
  QString Path(const char* name) const { return data.filePath(QStringLiteral("soundfonts/") + QString::fromUtf8(name)); }
};

}  // namespace

class MidiDevicesDialogTest : public QObject {
  Q_OBJECT

private slots:
  void showsTheControlsAndListsSynthesizerFirst() {
    Rig rig;
    MidiDevicesDialog dialog(nullptr, *rig.engine);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Périphérique MIDI"));
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    // Sorted so that the order in which the labels were created does not matter.
    labels.sort();
    QCOMPARE(labels, (QStringList{QStringLiteral("Banque de sons:"), QStringLiteral("Pilote audio:"),
                                  QStringLiteral("Périphérique MidiIn:"), QStringLiteral("Périphérique MidiOut:")}));
    QCOMPARE(dialog.OkButton()->text(), QStringLiteral("OK"));
    QVERIFY(dialog.OkButton()->isDefault());
    QCOMPARE(dialog.CancelButton()->text(), QStringLiteral("Annuler"));
    QCOMPARE(dialog.CancelButton()->property("childId").toInt(), 2);

    QComboBox* outputs = dialog.List(kMidiDevicesOutputList);
    QComboBox* inputs = dialog.List(kMidiDevicesInputList);
    QVERIFY(outputs && inputs);
    QCOMPARE(Entries(outputs), (QStringList{"Test out -1", "Test out 0", "Test out 1"}));
    // The table runs parallel to the list and gives the device number for each position. Position
    // 0 is device -1, so an output's position is one more than its number here.
    QCOMPARE(dialog.OutputTable(), (std::vector<int>{-1, 0, 1}));
    QCOMPARE(Entries(inputs), (QStringList{"Test in 0", "Test in 1"}));
    QCOMPARE(dialog.InputTable(), (std::vector<int>{0, 1}));
    // Laid out in dialog units of the dialog's font.
    const QFontMetrics metrics(dialog.font());
    // Converts dialog units to pixels, 4 units to an average character width and 8 to a character
    // height. Adding half the divisor rounds to the nearest pixel: at an average width of 7, 15
    // units give (105 + 2) / 4 = 26. The sizes depend on the machine's font, so fixed pixel values
    // would not do.
    auto x = [&](int units) { return (units * metrics.averageCharWidth() + 2) / 4; };
    auto y = [&](int units) { return (units * metrics.height() + 4) / 8; };
    // The sound choices below the panel push the bottom row down by 50 units.
    QCOMPARE(dialog.size(), QSize(x(230), y(145)));
    QCOMPARE(outputs->pos(), QPoint(x(15), y(20)));
    QCOMPARE(inputs->pos(), QPoint(x(15), y(50)));
    QCOMPARE(inputs->width(), x(200));
    // In dialog units the row reads: OK from 80 to 150, a gap of 5, Annuler from 155 to 225, and 5
    // left to the edge at 230.
    QCOMPARE(dialog.CancelButton()->geometry(), QRect(x(155), y(128), x(70), y(14)));
    QCOMPARE(dialog.OkButton()->geometry(), QRect(x(80), y(128), x(70), y(14)));
  }

  void selectsTheSettingsDevicesElseTheFirst() {
    // Output positions count the synthesizer, so device 1 is at position 2; inputs have no such
    // extra entry, so position and number agree. A number without an entry falls back to position
    // 0.
    const struct {
      int outputDevice, inputDevice;
      int outputPosition, inputPosition;
    } cases[] = {
        {-1, 0, 0, 0},
        {1, 1, 2, 1},
        {0, 1, 1, 1},
        {5, -3, 0, 0},  // numbers no device has (another machine's settings file)
    };
    for (const auto& c : cases) {
      // A fresh Rig for each case, since the settings have to be in place before the engine is
      // initialised.
      Rig rig(2, 2, c.outputDevice, c.inputDevice);
      MidiDevicesDialog dialog(nullptr, *rig.engine);
      QCOMPARE(dialog.List(kMidiDevicesOutputList)->currentIndex(), c.outputPosition);
      QCOMPARE(dialog.List(kMidiDevicesInputList)->currentIndex(), c.inputPosition);
    }
  }

  void systemListStartsWithTheBuiltInSynthesizer() {
    Settings settings;
    SetDefaultSettings(settings);
    // Uses the real ports of the machine. Init() is not called: the dialog can be built from an
    // engine that has not been initialised.
    CMidiEngine engine(&settings, std::make_unique<SystemMidiPorts>(), std::make_unique<ManualTimerService>());
    MidiDevicesDialog dialog(nullptr, engine);
    QComboBox* outputs = dialog.List(kMidiDevicesOutputList);
    // How many MIDI ports the machine has is unknown, so only the synthesizer's entry is required.
    // Without further ports the loop below does not run.
    QVERIFY(outputs->count() >= 1);
    QCOMPARE(dialog.OutputTable().front(), -1);
    QCOMPARE(outputs->itemText(0), QStringLiteral("Synthétiseur General MIDI intégré"));
    QCOMPARE(outputs->currentIndex(), 0);
    for (int i = 1; i < outputs->count(); ++i) QCOMPARE(dialog.OutputTable()[size_t(i)], i - 1);
  }

  void okReopensTheChosenDevicesAndStoresThem() {
    Rig rig;
    ScriptedPlatformServices platform;
    // Filled in by the handler and checked after the run. QVERIFY returns without a value, so it
    // cannot be used in a lambda that has to return the dialog's result.
    bool clockClearOfTheButtons = false;
    platform.AnswerModal([&clockClearOfTheButtons](QDialog& dialog) {
      auto& devices = static_cast<MidiDevicesDialog&>(dialog);
      Choose(devices.List(kMidiDevicesOutputList), QStringLiteral("Test out 1"));
      Choose(devices.List(kMidiDevicesInputList), QStringLiteral("Test in 1"));
      const QRect clock = devices.ClockOutBox()->geometry();
      // Checked before the click: the box starts unticked, does not overlap OK, and lies wholly
      // inside the dialog.
      clockClearOfTheButtons = !devices.ClockOutBox()->isChecked() && !clock.intersects(devices.OkButton()->geometry()) &&
                               dialog.rect().contains(clock);
      QTest::mouseClick(devices.ClockOutBox(), Qt::LeftButton);
      QTest::mouseClick(devices.OkButton(), Qt::LeftButton);
      return dialog.result();
    });
    QCOMPARE(RunMidiDevicesDialog(nullptr, *rig.engine), 1);
    QVERIFY(clockClearOfTheButtons);
    QCOMPARE(rig.engine->GetTransportOptions().midiClockOut, 1);
    QCOMPARE(platform.modalDialogs, (std::vector<QString>{QStringLiteral("MidiDevicesDialog")}));
    QVERIFY(platform.messages.empty());
    QCOMPARE(rig.settings.outputDevice, 1);
    QCOMPARE(rig.settings.inputDevice, 1);
    // The first entry of each list comes from Init(), the second from OK.
    QCOMPARE(rig.ports->openedOutputs, (std::vector<int>{-1, 1}));
    QCOMPARE(rig.ports->openedInputs, (std::vector<int>{0, 1}));
    // The old devices are closed, not left open beside the new ones.
    QCOMPARE(rig.ports->OpenOutputs(), 1);
    QCOMPARE(rig.ports->OpenInputs(), 1);
    // The new input is started: what arrives is echoed to the new output.
    rig.ports->ClearSent();
    // A short message is packed with the status in the low byte: 0x90 is note on for the first
    // channel, 0x3C is note 60, 0x40 is velocity 64.
    const uint32_t noteOn = 0x403C90;
    QCOMPARE(rig.ports->Inject(noteOn), 1);
    const auto sent = rig.ports->Sent();
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].message, noteOn);
    QCOMPARE(sent[0].device, 1);
  }

  void deviceThatRefusesIsStoredWithoutMessage() {
    Rig rig;
    // The Rig has already opened the synthesizer, so the refusal hits only the open that OK asks
    // for.
    rig.ports->RefuseOutput(0);
    MidiDevicesDialog dialog(nullptr, *rig.engine);
    ScriptedPlatformServices platform;
    Choose(dialog.List(kMidiDevicesOutputList), QStringLiteral("Test out 0"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), 1);
    QVERIFY(platform.messages.empty());
    // The choice is stored even though the device did not open. The old output is closed all the
    // same and nothing replaces it, so the engine is left without an output.
    QCOMPARE(rig.settings.outputDevice, 0);
    QCOMPARE(rig.engine->HasOutput(), 0);
    QCOMPARE(rig.ports->OpenOutputs(), 0);
    rig.ports->ClearSent();
    // Without an output the message is dropped; nothing reaches the ports.
    rig.engine->SendShortMessage(0x403C90);
    QVERIFY(rig.ports->Sent().empty());
    QCOMPARE(rig.engine->HasInput(), 1);
  }

  // Runs once for playing and once for recording. The refusal has to leave the settings, the open
  // devices and the selections in the dialog alone, because the second click on OK relies on the
  // choices made before the first.
  void okIsRefusedWhilePlayingOrRecording() {
    for (int record : {0, 1}) {
      Rig rig;
      QCOMPARE(rig.engine->Play(record ? RecordMode::kRecord : RecordMode::kPlayOnly), 1);
      QCOMPARE(rig.engine->recording.load(), record);
      // Taken after Play(), so only what the dialog does can make a difference.
      const Settings before = rig.settings;
      MidiDevicesDialog dialog(nullptr, *rig.engine);
      // Shown so that isVisible() can tell a dialog that stayed open from one that closed.
      dialog.show();
      ScriptedPlatformServices platform;
      Choose(dialog.List(kMidiDevicesOutputList), QStringLiteral("Test out 1"));
      Choose(dialog.List(kMidiDevicesInputList), QStringLiteral("Test in 1"));
      QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);

      QCOMPARE(platform.messages.size(), size_t(1));
      QCOMPARE(platform.messages[0].text, QStringLiteral(" Avant de réinitier le périphérique MIDI, vous  \n"
                                                         " devez d'arreter la lecture ou l'enregistrement. "));
      QCOMPARE(platform.messages[0].caption, QStringLiteral("Quorla"));
      QCOMPARE(platform.messages[0].icon, MessageIcon::Information);
      QCOMPARE(platform.messages[0].buttons, MessageButtons::Ok);
      QVERIFY(dialog.isVisible());
      QCOMPARE(std::memcmp(&rig.settings, &before, sizeof before), 0);
      // Still only the opens made by Init(): the refusal comes before any device is touched.
      QCOMPARE(rig.ports->openedOutputs, (std::vector<int>{-1}));
      QCOMPARE(rig.ports->openedInputs, (std::vector<int>{0}));
      QCOMPARE(rig.engine->HasOutput(), 1);
      QCOMPARE(rig.engine->HasInput(), 1);

      // Once stopped, the same dialog applies the choice.
      rig.engine->Stop();
      QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
      // The count is still one, so the second click raised no further message.
      QCOMPARE(platform.messages.size(), size_t(1));
      QVERIFY(!dialog.isVisible());
      QCOMPARE(dialog.result(), 1);
      QCOMPARE(rig.settings.outputDevice, 1);
      QCOMPARE(rig.settings.inputDevice, 1);
    }
  }

  void cancelAndCloseBoxChangeNothing() {
    for (bool viaCloseBox : {false, true}) {
      // Starts on output 0 and input 1, so both choices in the handler differ from what is set and
      // would be noticed if they were applied.
      Rig rig(2, 2, 0, 1);
      const Settings before = rig.settings;
      ScriptedPlatformServices platform;
      platform.AnswerModal([viaCloseBox](QDialog& dialog) {
        auto& devices = static_cast<MidiDevicesDialog&>(dialog);
        Choose(devices.List(kMidiDevicesOutputList), QStringLiteral("Test out -1"));
        Choose(devices.List(kMidiDevicesInputList), QStringLiteral("Test in 0"));
        QTest::mouseClick(devices.ClockOutBox(), Qt::LeftButton);
        // Needed for the close box: QDialog rejects on close only while it is visible.
        dialog.show();
        if (viaCloseBox) {
          dialog.close();
        } else {
          QTest::mouseClick(devices.CancelButton(), Qt::LeftButton);
        }
        return dialog.result();
      });
      QCOMPARE(RunMidiDevicesDialog(nullptr, *rig.engine), 0);
      QCOMPARE(std::memcmp(&rig.settings, &before, sizeof before), 0);
      QCOMPARE(rig.engine->GetTransportOptions().midiClockOut, 0);
      // Cancelling does not reopen anything here, because no sound was tried out.
      QCOMPARE(rig.ports->openedOutputs, (std::vector<int>{0}));
      QCOMPARE(rig.ports->openedInputs, (std::vector<int>{1}));
      QCOMPARE(rig.ports->OpenOutputs(), 1);
      QCOMPARE(rig.ports->OpenInputs(), 1);
    }
  }

  void withoutInputsOnlyTheOutputChanges() {
    // The settings name input 0 although the ports have none. Init() still asks for it, which is
    // logged, but no input results.
    Rig rig(2, 0, -1, 0);
    QCOMPARE(rig.engine->HasInput(), 0);
    MidiDevicesDialog dialog(nullptr, *rig.engine);
    QComboBox* inputs = dialog.List(kMidiDevicesInputList);
    QCOMPARE(inputs->count(), 0);
    QCOMPARE(inputs->currentIndex(), -1);
    Choose(dialog.List(kMidiDevicesOutputList), QStringLiteral("Test out 0"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(rig.settings.outputDevice, 0);
    // The empty list has index -1, which must not be looked up in the table or stored; the old
    // number stays.
    QCOMPARE(rig.settings.inputDevice, 0);
    QCOMPARE(rig.ports->openedOutputs, (std::vector<int>{-1, 0}));
    QCOMPARE(rig.ports->openedInputs, (std::vector<int>{0}));  // only Init's attempt
    rig.engine->SendShortMessage(0x403C90);
    QCOMPARE(LastSentDevice(*rig.ports), 0);
  }

  void listPositionsMapToTheDeviceNumbers() {
    // A platform without a synthesizer whose device 1 does not answer.
    Rig rig(3, 3, -1, 0);
    // Set after the Rig has opened its devices, so the lists the dialog reads differ from what the
    // engine has open. The gap at 1 makes position and device number disagree: position 1 is
    // device 2.
    rig.ports->outputList = std::vector<MidiDeviceInfo>{{0, "Port A"}, {2, "Port C"}};
    rig.ports->inputList = std::vector<MidiDeviceInfo>{{2, "In C"}};
    MidiDevicesDialog dialog(nullptr, *rig.engine);
    QComboBox* outputs = dialog.List(kMidiDevicesOutputList);
    QCOMPARE(Entries(outputs), (QStringList{"Port A", "Port C"}));
    QCOMPARE(outputs->currentIndex(), 0);  // -1 is not offered: the first entry
    QCOMPARE(dialog.List(kMidiDevicesInputList)->currentIndex(), 0);
    Choose(outputs, QStringLiteral("Port C"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(rig.settings.outputDevice, 2);
    // The input list was never touched. Device 0 is not offered, so the dialog opened on its only
    // entry, device 2, and OK stores and opens that one.
    QCOMPARE(rig.settings.inputDevice, 2);
    QCOMPARE(rig.ports->openedOutputs.back(), 2);
    QCOMPARE(rig.ports->openedInputs.back(), 2);
    rig.engine->SendShortMessage(0x403C90);
    QCOMPARE(LastSentDevice(*rig.ports), 2);
  }

  // ---- the sound choices below the panel ----

  void soundChoicesListTheFoldersSoundFontsAndTheDrivers() {
    // Has to come before the dialog, which looks through the folders when it is built.
    SoundFontFolder folder;
    Rig rig;
    MidiDevicesDialog dialog(nullptr, *rig.engine);
    QComboBox* soundFonts = dialog.List(kMidiDevicesSoundFontList);
    QComboBox* drivers = dialog.List(kMidiDevicesAudioDriverList);
    QVERIFY(soundFonts && drivers && dialog.TestNoteButton());
    const QStringList names = Entries(soundFonts);
    // Asks for the names with contains() and not for an equal list, since the machine's own
    // soundfont folders may add entries.
    QVERIFY2(names.contains("mine.sf2") && names.contains("broken.sf2") && names.contains("Small.SF3"), qPrintable(names.join('|')));
    QVERIFY(!names.contains("notes.txt"));
    QCOMPARE(names.last(), QStringLiteral("Autre..."));
    // The entry shows only the file name; its item data carries the full path.
    QCOMPARE(soundFonts->itemData(names.indexOf("mine.sf2")).toString(), folder.Path("mine.sf2"));
    // The engine was given no soundfont: the system's own is the selection.
    if (QFile::exists("/usr/share/sounds/sf2/default-GM.sf2")) QCOMPARE(soundFonts->currentText(), QStringLiteral("default-GM.sf2"));
    QCOMPARE(Entries(drivers), (QStringList{"automatique", "PulseAudio", "ALSA", "JACK"}));
    QCOMPARE(drivers->currentIndex(), 0);
    QCOMPARE(dialog.TestNoteButton()->text(), QStringLiteral("Jouer une note"));
    // A push button in a QDialog is autoDefault unless told otherwise and would take over Enter
    // when it has the focus. Switching that off leaves Enter to OK.
    QVERIFY(!dialog.TestNoteButton()->autoDefault());

    // Below the device panel, above the bottom row, inside the dialog, clear of each other.
    const QFontMetrics metrics(dialog.font());
    // The device panel ends at 73 dialog units, converted with the same rounding to the nearest
    // pixel as the layout.
    const int panelBottom = (73 * metrics.height() + 4) / 8;
    const QList<QWidget*> added = {soundFonts, drivers, dialog.TestNoteButton()};
    for (QWidget* control : added) {
      QVERIFY(control->geometry().top() >= panelBottom);
      QVERIFY(control->geometry().bottom() < dialog.OkButton()->geometry().top());
      QVERIFY(dialog.rect().contains(control->geometry()));
    }
    QVERIFY(!drivers->geometry().intersects(dialog.TestNoteButton()->geometry()));
    QVERIFY(!soundFonts->geometry().intersects(drivers->geometry()));
  }

  void theEnginesSoundFontIsSelectedEvenOutsideTheFolders() {
    SoundFontFolder folder;
    QTemporaryDir elsewhere;
    const QString path = elsewhere.filePath("far.sf2");
    QVERIFY(QFile::copy(kSystemSoundFont, path));
    Rig rig;
    // Set before the dialog is built, which reads the options to choose its selections. The path
    // is held as encoded file name bytes, and the driver by a lower-case name that the list shows
    // as "JACK".
    rig.engine->SetSynthOptions({QFile::encodeName(path).toStdString(), "jack"});
    MidiDevicesDialog dialog(nullptr, *rig.engine);
    QCOMPARE(dialog.List(kMidiDevicesSoundFontList)->currentText(), QStringLiteral("far.sf2"));
    QCOMPARE(dialog.ChosenSoundFont(), path);
    QCOMPARE(dialog.List(kMidiDevicesAudioDriverList)->currentText(), QStringLiteral("JACK"));
  }

  void aSoundFontThatDoesNotLoadIsRefusedAtOnce() {
    SoundFontFolder folder;
    Rig rig;
    ScriptedPlatformServices platform;
    MidiDevicesDialog dialog(nullptr, *rig.engine);
    QComboBox* soundFonts = dialog.List(kMidiDevicesSoundFontList);
    // An accepted choice comes first, so the checks below can show that a refusal returns to the
    // last accepted soundfont and not to the one the dialog opened with.
    Choose(soundFonts, QStringLiteral("mine.sf2"));
    QVERIFY(platform.messages.empty());
    Choose(soundFonts, QStringLiteral("broken.sf2"));
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("La banque de sons « broken.sf2 » ne peut pas être chargée."));
    QCOMPARE(platform.messages[0].icon, MessageIcon::Warning);
    QCOMPARE(soundFonts->currentText(), QStringLiteral("mine.sf2"));
    // « Autre... » with a file that is no soundfont: the same message, the same selection.
    const QString text = folder.Path("notes.txt");
    // The answer has to be queued before the choice, because the file request is made while Choose
    // is still running.
    platform.AnswerFile(text);
    Choose(soundFonts, QStringLiteral("Autre..."));
    QCOMPARE(platform.fileRequests.size(), size_t(1));
    QCOMPARE(platform.fileRequests[0].pattern, QStringLiteral("*.sf2 *.sf3"));
    QCOMPARE(platform.messages.size(), size_t(2));
    QCOMPARE(platform.messages[1].text, QStringLiteral("La banque de sons « notes.txt » ne peut pas être chargée."));
    QCOMPARE(soundFonts->currentText(), QStringLiteral("mine.sf2"));
    // « Autre... » cancelled: no message.
    platform.AnswerFile(QString());
    Choose(soundFonts, QStringLiteral("Autre..."));
    QCOMPARE(platform.messages.size(), size_t(2));
    QCOMPARE(soundFonts->currentText(), QStringLiteral("mine.sf2"));
    // Confirms that the platform services were not asked for anything the test had not prepared.
    QCOMPARE(platform.unexpected, 0);
  }

  void okPutsTheSoundInForceAndStoresIt() {
    SoundFontFolder folder;
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath("browsed.sf2");
    QVERIFY(QFile::copy(kSystemSoundFont, chosen));
    // Removes what an earlier test may have stored, so the values read back at the end can only
    // come from this OK.
    QFile::remove(SettingsFilePath());
    Rig rig;
    ScriptedPlatformServices platform;
    MidiDevicesDialog dialog(nullptr, *rig.engine);
    platform.AnswerFile(chosen);
    Choose(dialog.List(kMidiDevicesSoundFontList), QStringLiteral("Autre..."));
    QCOMPARE(dialog.List(kMidiDevicesSoundFontList)->currentText(), QStringLiteral("browsed.sf2"));
    // The browsed file is added ahead of "Autre...", which has to stay the last entry.
    QCOMPARE(Entries(dialog.List(kMidiDevicesSoundFontList)).last(), QStringLiteral("Autre..."));
    Choose(dialog.List(kMidiDevicesAudioDriverList), QStringLiteral("ALSA"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), 1);
    QVERIFY(platform.messages.empty());
    QCOMPARE(QString::fromStdString(rig.engine->GetSynthOptions().soundFont), chosen);
    QCOMPARE(rig.engine->GetSynthOptions().audioDriver, std::string("alsa"));
    // The output is opened again, so the new sound is heard without a restart.
    QCOMPARE(rig.ports->openedOutputs, (std::vector<int>{-1, -1}));
    const SoundSettings stored = LoadSoundSettings();
    QCOMPARE(QString::fromStdString(stored.soundFont), chosen);
    QCOMPARE(stored.audioDriver, std::string("alsa"));
  }

  // The first round presses OK without touching anything, the second changes both lists and
  // cancels. In the first, the soundfont the list happens to show must not be stored as if the
  // user had picked it.
  void untouchedOrCancelledSoundIsNotStored() {
    SoundFontFolder folder;
    for (bool cancel : {false, true}) {
      // Repeated for each round, so that the second does not read what the first might have left.
      QFile::remove(SettingsFilePath());
      Rig rig;
      ScriptedPlatformServices platform;
      MidiDevicesDialog dialog(nullptr, *rig.engine);
      dialog.show();
      if (cancel) {
        Choose(dialog.List(kMidiDevicesSoundFontList), QStringLiteral("mine.sf2"));
        Choose(dialog.List(kMidiDevicesAudioDriverList), QStringLiteral("JACK"));
      }
      QTest::mouseClick(cancel ? dialog.CancelButton() : dialog.OkButton(), Qt::LeftButton);
      QCOMPARE(dialog.result(), cancel ? 0 : 1);
      const SoundSettings stored = LoadSoundSettings();
      QCOMPARE(stored.soundFont, std::string());
      QCOMPARE(stored.audioDriver, std::string());
      QCOMPARE(rig.engine->GetSynthOptions().soundFont, std::string());
      QCOMPARE(rig.engine->GetSynthOptions().audioDriver, std::string());
    }
  }

  // Follows one sound through the dialog: the test button puts the choice into the engine before
  // OK, the note ends on a timer, and Annuler has to undo both the note and the options.
  void testNoteSoundsThroughTheChosenSoundAndAnnulerTakesItBack() {
    SoundFontFolder folder;
    Rig rig;
    ScriptedPlatformServices platform;
    MidiDevicesDialog dialog(nullptr, *rig.engine);
    dialog.show();
    Choose(dialog.List(kMidiDevicesSoundFontList), QStringLiteral("mine.sf2"));
    Choose(dialog.List(kMidiDevicesAudioDriverList), QStringLiteral("PulseAudio"));
    rig.ports->ClearSent();
    QTest::mouseClick(dialog.TestNoteButton(), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    // The synthesizer was opened again with the sound chosen, then the note went to it.
    QCOMPARE(QString::fromStdString(rig.engine->GetSynthOptions().soundFont), folder.Path("mine.sf2"));
    QCOMPARE(rig.engine->GetSynthOptions().audioDriver, std::string("pulseaudio"));
    // One reopening covers both changes; choosing in the lists alone does not reopen the output.
    QCOMPARE(rig.ports->openedOutputs, (std::vector<int>{-1, -1}));
    auto sent = rig.ports->Sent();
    QVERIFY(!sent.empty());
    // Note on for note 60 (0x3C) with velocity 100 (0x64).
    QCOMPARE(sent.back().message, uint32_t(0x643C90));
    QCOMPARE(sent.back().device, -1);
    // The note ends by itself, and nothing else is sent meanwhile.
    const size_t count = sent.size();
    // qWaitFor keeps the event loop running, which the note's end needs, and gives up after 3000
    // ms.
    QVERIFY(QTest::qWaitFor([&] { return rig.ports->Sent().size() > count; }, 3000));
    QCOMPARE(rig.ports->Sent().size(), count + 1);
    // Note off (0x80) for the same note 60, with velocity 0.
    QCOMPARE(rig.ports->Sent().back().message, uint32_t(0x3C80));
    // A second press with nothing changed does not reopen the synthesizer.
    QTest::mouseClick(dialog.TestNoteButton(), Qt::LeftButton);
    QCOMPARE(rig.ports->openedOutputs.size(), size_t(2));
    // The second note is still sounding here. The count doubles as the index of the first message
    // sent after this point, which is how the note off is found below.
    const size_t beforeCancel = rig.ports->Sent().size();
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    // Annuler ends the note at once (before the synthesizer is reset and closed) and gives the
    // engine its former sound back.
    sent = rig.ports->Sent();
    QVERIFY(sent.size() > beforeCancel);
    QCOMPARE(sent[beforeCancel].message, uint32_t(0x3C80));
    QCOMPARE(rig.engine->GetSynthOptions().soundFont, std::string());
    QCOMPARE(rig.engine->GetSynthOptions().audioDriver, std::string());
    // The third open is Annuler's: the former options take effect only when the synthesizer is
    // opened again.
    QCOMPARE(rig.ports->openedOutputs, (std::vector<int>{-1, -1, -1}));
  }

  void soundFontsAreFoundInTheFoldersInOrder() {
    QTemporaryDir first, second;
    // Each file tests one rule of the search: b.sf2 is in both folders, a.SF2 has an upper-case
    // ending, d.sf2.txt only contains the ending, and e.sf2 is a directory.
    QVERIFY(WriteFile(first.filePath("b.sf2"), "x") && WriteFile(first.filePath("a.SF2"), "x") &&
            WriteFile(second.filePath("b.sf2"), "y") && WriteFile(second.filePath("c.sf3"), "y") &&
            WriteFile(second.filePath("d.sf2.txt"), "y") && QDir(second.path()).mkdir("e.sf2"));
    // The folder in the middle does not exist; it has to be passed over without ending the search.
    const auto found = FindSoundFonts({QFile::encodeName(first.path()).toStdString(), "/nowhere/at/all",
                                       QFile::encodeName(second.path()).toStdString()});
    QStringList names, folders;
    for (const SoundFontFile& file : found) {
      names << QString::fromStdString(file.name);
      folders << QFileInfo(QString::fromStdString(file.path)).absolutePath();
    }
    // Of the two b.sf2 files only the first folder's remains, as the folder list below shows.
    // a.SF2 stands before b.sf2 although it was written later.
    QCOMPARE(names, (QStringList{"a.SF2", "b.sf2", "c.sf3"}));
    QCOMPARE(folders, (QStringList{first.path(), first.path(), second.path()}));
    // The search goes by name and this check by content: b.sf2 was listed, but its single byte is
    // no soundfont.
    QCOMPARE(CanLoadSoundFont(QFile::encodeName(first.filePath("b.sf2")).toStdString()), 0);
    QCOMPARE(CanLoadSoundFont(kSystemSoundFont), 1);
    QCOMPARE(CanLoadSoundFont("/nowhere/at/all.sf2"), 0);
  }

  // Goes through the main frame's command instead of building the dialog, and so uses the
  // program's shared song, settings and engine in place of a Rig.
  void frameCommandOpensTheDialogOnTheProgramsEngine() {
    ScriptedPlatformServices platform;
    TheSong().Reset();
    MainFrame frame;
    // Copied after the frame is built, so that only the command can cause a difference.
    const Settings before = TheSettings();
    std::vector<int> outputTable;
    platform.AnswerModal([&outputTable](QDialog& dialog) {
      auto& devices = static_cast<MidiDevicesDialog&>(dialog);
      // Copied out of the dialog, which need not exist any more once OnCommand returns.
      outputTable = devices.OutputTable();
      QTest::mouseClick(devices.CancelButton(), Qt::LeftButton);
      return dialog.result();
    });
    frame.OnCommand(kCommandMidiDevices);
    QCOMPARE(platform.modalDialogs, (std::vector<QString>{QStringLiteral("MidiDevicesDialog")}));
    // The program's engine lists its built-in synthesizer as output -1.
    QVERIFY(!outputTable.empty());
    QCOMPARE(outputTable.front(), -1);
    // Shows that the handler really ran; otherwise the checks on the table would say nothing about
    // the dialog.
    QVERIFY(platform.AllAnswersUsed());
    QCOMPARE(std::memcmp(&TheSettings(), &before, sizeof before), 0);
  }
};

// Supplies main() and the QApplication for the widgets; the .moc include below serves the Q_OBJECT
// class declared in this .cpp file.
QTEST_MAIN(MidiDevicesDialogTest)
#include "midi_devices_dialog_test.moc"
