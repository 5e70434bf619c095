// The recording options dialog: what it shows from the settings, what OK stores, the quantize
// switch that applies at once, and cancelling.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <cstring>
#include <functional>
#include <memory>

#include "dialogs/recording_options_dialog.h"
#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/settings.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/main_frame.h"
#include "ui/scripted_platform_services.h"

namespace {

// Drives the recording options dialog against a CMidiEngine built on recording MIDI ports and a
// manual timer, with a Settings object that the test class owns and the engine is given by
// pointer. Most stored values are checked through RunAndPressOk, which opens the dialog, lets a
// callback work the controls and clicks OK. Tests of the opening state build the dialog directly
// instead. Results are read back from the shared settings or from the engine, so loops reset the
// settings wherever one round's leftovers would spoil the next. The frame command test works on
// the program's own settings and puts them back.
QStringList Entries(const QComboBox* list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
  return entries;
}

// The cast has no run-time check: it is valid only when the dialog handed to a modal callback
// really is the recording options dialog.
RecordingOptionsDialog& AsOptions(QDialog& dialog) { return static_cast<RecordingOptionsDialog&>(dialog); }

}  // namespace

class RecordingOptionsDialogTest : public QObject {
  Q_OBJECT

  Settings settings{};
  // Declared after settings, whose address it is given, so that it is destroyed first.
  std::unique_ptr<CMidiEngine> engine;

  // Opens the dialog through the platform services, lets `act` work its controls, presses OK.
  int RunAndPressOk(const std::function<void(RecordingOptionsDialog&)>& act) {
    ScriptedPlatformServices platform;
    // The callback stands in for the user: it receives the open dialog, and the value it returns
    // is the answer of the modal run. It captures by reference, which holds because the run ends
    // before this method returns.
    platform.AnswerModal([&](QDialog& dialog) {
      act(AsOptions(dialog));
      // OK must be clicked before result() is read: accepting sets the result to 1, and that is
      // what the tests compare with.
      QTest::mouseClick(AsOptions(dialog).OkButton(), Qt::LeftButton);
      return dialog.result();
    });
    const int result = RunRecordingOptionsDialog(nullptr, *engine);
    // -1 is neither accepted (1) nor rejected (0), so a missing, different or additional dialog
    // makes the caller's comparison fail.
    if (platform.modalDialogs != std::vector<QString>{QStringLiteral("RecordingOptionsDialog")}) return -1;
    return result;
  }

private slots:
  // Qt Test calls this before each test. The engine is built anew as well, so that options it
  // keeps itself, such as the count-in, do not carry over from one test to the next.
  void init() {
    SetDefaultSettings(settings);
    engine = std::make_unique<CMidiEngine>(&settings, std::make_unique<RecordingMidiPorts>(),
                                           std::make_unique<ManualTimerService>());
  }
  void cleanup() { engine.reset(); }

  void firstStartShowsTheDefaults() {
    RecordingOptionsDialog dialog(nullptr, *engine);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Options d'enregistrement"));
    // The ids are written as numbers, so a changed id constant shows up here. The ticks of 1050 to
    // 1055 are bits 0 to 5 of the input filter, a default of 0x3F; 1056 is bit 6 and starts off.
    const struct {
      int id;
      const char* text;
      bool checked;
    } controls[] = {
        {1040, " Enregistrement sur une seule piste séléctionnée", false},
        {1041, " Démixage automatique sur une ou plusieures pistes", true},
        {1042, " Activer le métronome en enregistrement", false},
        {1043, " Fusionner le nouvel enregistrement avec la séquence écrasée", false},
        {1044, "Quantiser  ", false},
        {1050, " Note", true},
        {1051, " Key Pressure", true},
        {1052, " Controllers", true},
        {1053, " Program Change", true},
        {1054, " Channel Pressure", true},
        {1055, " Pitch Bend", true},
        {1056, " SysEx", false},
    };
    for (const auto& control : controls) {
      QAbstractButton* button = dialog.Button(control.id);
      // A failed QVERIFY2 leaves the test, so the lines below never use a null button.
      QVERIFY2(button, control.text);
      QCOMPARE(button->text(), QString::fromUtf8(control.text));
      QCOMPARE(button->isChecked(), control.checked);
      QCOMPARE(button->property("childId").toInt(), control.id);
    }
    QVERIFY(qobject_cast<QRadioButton*>(dialog.Button(1040)) && qobject_cast<QRadioButton*>(dialog.Button(1041)));
    QCOMPARE(dialog.Button(1044)->layoutDirection(), Qt::RightToLeft);  // text left of the box

    QComboBox* list = dialog.QuantizeList();
    // The position in this list is the stored division, so "off", at index 7, is the default. The
    // list stays disabled while the quantize box is unticked.
    QCOMPARE(Entries(list), (QStringList{"1", "2", "4", "8", "16", "32", "64", "off"}));
    QCOMPARE(list->currentText(), QStringLiteral("off"));
    QVERIFY(!list->isEnabled());

    QStringList groups;
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) groups << box->title();
    // Sorted because the order in which the boxes are found is not under test. The spaces around
    // the titles belong to them.
    groups.sort();
    QCOMPARE(groups, (QStringList{" Autres ", " Filtres ", " Pistes ", " Quantisation "}));
    QCOMPARE(dialog.OkButton()->text(), QStringLiteral("OK"));
    QVERIFY(dialog.OkButton()->isDefault());
    QCOMPARE(dialog.CancelButton()->text(), QStringLiteral("Annuler"));

    const QFontMetrics metrics(dialog.font());
    // The horizontal unit may be widened so that the texts fit; it never narrows.
    QVERIFY(dialog.WidthPercent() >= 100);
    // Positions are given in dialog units: a quarter of the average character width across, an
    // eighth of the font height down. Adding half the divisor rounds to the nearest pixel. With a
    // character width of 7 at 100 percent, 350 units give (2450 + 2) / 4 = 613; with a height of
    // 16, 168 units give (2688 + 4) / 8 = 336.
    auto x = [&](int units) { return (units * metrics.averageCharWidth() * dialog.WidthPercent() / 100 + 2) / 4; };
    auto y = [&](int units) { return (units * metrics.height() + 4) / 8; };
    QCOMPARE(dialog.size(), QSize(x(350), y(168)));
    QCOMPARE(dialog.Button(1056)->pos(), QPoint(x(255), y(115)));
    QCOMPARE(list->pos(), QPoint(x(135), y(120)));
    QCOMPARE(dialog.OkButton()->geometry(), QRect(x(190), y(150), x(70), y(14)));
    // Each control keeps its place and at least its width, and never leaves its group box
    // (it may grow towards the group's edge when its text needs it).
    auto groupRect = [&](const char* title) {
      for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
        if (box->title() == QLatin1String(title)) return box->geometry();
      // An unknown title gives a null rectangle, which contains nothing, so the containment check
      // below fails instead of passing by accident.
      return QRect();
    };
    // Places and least widths in dialog units. The quantize box has width 0, which turns its width
    // check off; its right edge is checked against the list further down.
    const struct {
      int id;
      const char* group;
      int xUnits, yUnits, widthUnits;
    } places[] = {
        {1040, " Pistes ", 20, 20, 180},     {1041, " Pistes ", 20, 35, 180},
        {1042, " Autres ", 20, 70, 180},     {1043, " Autres ", 20, 85, 210},
        {1050, " Filtres ", 255, 25, 70},    {1053, " Filtres ", 255, 70, 70},
        {1054, " Filtres ", 255, 85, 70},    {1056, " Filtres ", 255, 115, 70},
        {1044, " Quantisation ", 70, 122, 0},
    };
    for (const auto& place : places) {
      const QRect rect = dialog.Button(place.id)->geometry();
      QCOMPARE(rect.topLeft(), QPoint(x(place.xUnits), y(place.yUnits)));
      QVERIFY(rect.width() >= x(place.widthUnits));
      QVERIFY2(groupRect(place.group).contains(rect), qPrintable(QString::number(place.id)));
    }
    // No text is cut: every radio button and check box is at least as wide as its text needs.
    for (int id : {1040, 1041, 1042, 1043, 1050, 1051, 1052, 1053, 1054, 1055, 1056}) {
      QAbstractButton* button = dialog.Button(id);
      QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
    // right() is the last pixel column inside the rectangle, so the strict comparison means that
    // box and list share no column.
    QVERIFY(dialog.Button(1044)->geometry().right() < list->x());
    // The group boxes lie beneath the controls: a click on a control reaches it.
    QCOMPARE(dialog.childAt(dialog.Button(1041)->geometry().center()), dialog.Button(1041));
    QCOMPARE(dialog.childAt(dialog.Button(1053)->geometry().center()), dialog.Button(1053));
  }

  // Every value here differs from the default, so a control that ignored the settings would be
  // noticed. Division 3 is the fourth entry, "8".
  void opensOnTheStoredValues() {
    settings.keepInputChannels = 0;
    settings.metronomeWhileRecording = 1;
    settings.mergeRecording = 1;
    settings.quantizeOn = 1;
    settings.quantizeDivision = 3;
    settings.inputFilter = 0x45;
    RecordingOptionsDialog dialog(nullptr, *engine);
    QVERIFY(dialog.Button(kRecordingSelectedTrack)->isChecked());
    QVERIFY(!dialog.Button(kRecordingDemix)->isChecked());
    QVERIFY(dialog.Button(kRecordingMetronome)->isChecked());
    QVERIFY(dialog.Button(kRecordingMerge)->isChecked());
    QVERIFY(dialog.Button(kRecordingQuantizeOn)->isChecked());
    QCOMPARE(dialog.QuantizeList()->currentText(), QStringLiteral("8"));
    QVERIFY(dialog.QuantizeList()->isEnabled());
    // 0x45 is binary 1000101: bits 0, 2 and 6 are set, so Note, Controllers and SysEx are ticked
    // and the other four are not.
    for (int bit = 0; bit < 7; ++bit)
      QCOMPARE(dialog.Button(kRecordingFilterNote + bit)->isChecked(), ((0x45 >> bit) & 1) == 1);
  }

  void okStoresEachOption() {
    struct Case {
      const char* name;
      std::function<void(RecordingOptionsDialog&)> act;
      std::function<void(Settings&)> expect;  // applied to the defaults
    };
    // Each case changes one option, except "quantize 16", which ticks the box and picks index 4.
    // The "nothing" case shows that OK on untouched defaults writes the same values back.
    const Case cases[] = {
        {"selected track", [](auto& d) { QTest::mouseClick(d.Button(1040), Qt::LeftButton); },
         [](Settings& s) { s.keepInputChannels = 0; }},
        {"metronome", [](auto& d) { QTest::mouseClick(d.Button(1042), Qt::LeftButton); },
         [](Settings& s) { s.metronomeWhileRecording = 1; }},
        {"merge", [](auto& d) { QTest::mouseClick(d.Button(1043), Qt::LeftButton); },
         [](Settings& s) { s.mergeRecording = 1; }},
        {"quantize 16", [](auto& d) {
           QTest::mouseClick(d.Button(1044), Qt::LeftButton);
           d.QuantizeList()->setCurrentIndex(d.QuantizeList()->findText("16"));
         },
         [](Settings& s) { s.quantizeOn = 1; s.quantizeDivision = 4; }},
        {"nothing", [](auto&) {}, [](Settings&) {}},
    };
    for (const Case& c : cases) {
      SetDefaultSettings(settings);
      // The copy must be taken before the dialog runs, since OK writes into settings itself.
      Settings expected = settings;
      c.expect(expected);
      QCOMPARE(RunAndPressOk(c.act), 1);
      // Comparing the whole structure also catches a field that the dialog changed although the
      // case does not name it.
      QVERIFY2(std::memcmp(&settings, &expected, sizeof expected) == 0, c.name);
    }

    // Each filter box stands for its own bit.
    for (int bit = 0; bit < 7; ++bit) {
      // Reset in each round, because the previous OK left its own bit flipped. Clicking bit 0
      // turns 0x3F into 0x3E; clicking bit 6 turns it into 0x7F.
      SetDefaultSettings(settings);
      QCOMPARE(RunAndPressOk([bit](auto& d) { QTest::mouseClick(d.Button(kRecordingFilterNote + bit), Qt::LeftButton); }), 1);
      QCOMPARE(settings.inputFilter, 0x3F ^ (1 << bit));
    }

    // The filter is rebuilt from the boxes alone, and the engine filters by it from then on.
    SetDefaultSettings(settings);
    // Bits 7 and 8 have no box. After OK the value is 0x3E: the Note bit was clicked off and the
    // two extra bits are gone.
    settings.inputFilter = 0x3F | 0x180;
    // Messages are packed with the status in the lowest byte: 0x403C90 is a note on (0x90), key
    // 0x3C, velocity 0x40. A message that passes comes back unchanged, a filtered one as 0.
    QCOMPARE(engine->FilterInput(0x403C90), 0x403C90u);
    QCOMPARE(RunAndPressOk([](auto& d) { QTest::mouseClick(d.Button(1050), Qt::LeftButton); }), 1);
    QCOMPARE(settings.inputFilter, 0x3E);
    QCOMPARE(engine->FilterInput(0x403C90), 0u);
    // Status 0xB0 is a control change; its bit is still set, so the message passes.
    QCOMPARE(engine->FilterInput(0x0040B0), 0x0040B0u);
  }

  void countInListStoresBarsOnOkOnlyAndSitsClearOfTheOtherControls() {
    {
      // The inner block destroys this dialog before the next one is opened.
      RecordingOptionsDialog dialog(nullptr, *engine);
      QComboBox* list = dialog.CountInList();
      QVERIFY(list != nullptr);
      QCOMPARE(list->count(), 3);
      QCOMPARE(list->currentText(), QStringLiteral("Aucun"));
      const QRect place = list->geometry();
      for (QWidget* other : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Geometry is relative to the parent, so only direct children can be compared. Labels are
        // left out; isVisibleTo() also works for a dialog that was never shown.
        if (other == list || other->inherits("QLabel") || !other->isVisibleTo(&dialog)) continue;
        QVERIFY2(!place.intersects(other->geometry()), qPrintable(other->objectName()));
      }
    }
    // The index is the number of bars: 0 is "Aucun", 2 is two bars. The value is read from the
    // engine's transport options.
    QCOMPARE(RunAndPressOk([](RecordingOptionsDialog& d) { d.CountInList()->setCurrentIndex(2); }), 1);
    QCOMPARE(engine->GetTransportOptions().countInBars, 2);
    ScriptedPlatformServices platform;
    QString shown;
    // RunAndPressOk cannot be used here, as it always ends with OK. The shown text is copied out
    // while the dialog is open, and index 1 is chosen so that a wrongly stored cancel would show
    // as 1 instead of 2.
    platform.AnswerModal([&shown](QDialog& dialog) {
      RecordingOptionsDialog& options = AsOptions(dialog);
      shown = options.CountInList()->currentText();
      options.CountInList()->setCurrentIndex(1);
      QTest::mouseClick(options.CancelButton(), Qt::LeftButton);
      return dialog.result();
    });
    QCOMPARE(RunRecordingOptionsDialog(nullptr, *engine), 0);
    QCOMPARE(shown, QStringLiteral("2 mesures"));
    QCOMPARE(engine->GetTransportOptions().countInBars, 2);
  }

  void quantizeListIndexIsTheDivision() {
    settings.quantizeOn = 1;
    const char* entries[] = {"1", "2", "4", "8", "16", "32", "64", "off"};
    // entries is indexed up to kQuantizeEntryCount - 1, so the two have to grow together.
    for (int n = 0; n < kQuantizeEntryCount; ++n) {
      // Index 0 starts from 7 and the others from 0, so the stored value always has to change to
      // match n.
      settings.quantizeDivision = n == 0 ? 7 : 0;  // start elsewhere
      QCOMPARE(RunAndPressOk([&](RecordingOptionsDialog& d) {
                 d.QuantizeList()->setCurrentIndex(d.QuantizeList()->findText(entries[n]));
               }), 1);
      QCOMPARE(settings.quantizeDivision, n);
    }

    // A division no entry stands for (a damaged settings file) selects nothing and is kept.
    settings.quantizeDivision = 9;
    // A failed QCOMPARE inside the callback returns from the callback only; the failure is still
    // recorded for the test. It also requires the callback to return void.
    QCOMPARE(RunAndPressOk([](RecordingOptionsDialog& d) { QCOMPARE(d.QuantizeList()->currentIndex(), -1); }), 1);
    QCOMPARE(settings.quantizeDivision, 9);
  }

  void quantizeSwitchAppliesAtOnceAndSurvivesCancel() {
    for (bool viaCloseBox : {false, true}) {
      SetDefaultSettings(settings);
      ScriptedPlatformServices platform;
      platform.AnswerModal([&](QDialog& dialog) {
        CheckQuantizeThenCancel(AsOptions(dialog), viaCloseBox);
        return dialog.result();
      });
      // The run reports 0, a cancel, although quantizeOn has already been written; it is the only
      // field allowed to differ from the defaults.
      QCOMPARE(RunRecordingOptionsDialog(nullptr, *engine), 0);
      Settings expected;
      SetDefaultSettings(expected);
      expected.quantizeOn = 1;
      QCOMPARE(std::memcmp(&settings, &expected, sizeof expected), 0);
    }
  }

  void frameCommandEditsTheProgramsSettings() {
    ScriptedPlatformServices platform;
    TheSong().Reset();
    MainFrame frame;
    Settings& programSettings = TheSettings();
    // Kept because the command writes to settings shared by the whole program; the last line of
    // the test restores them.
    const Settings before = programSettings;
    platform.AnswerModal([](QDialog& dialog) {
      QTest::mouseClick(AsOptions(dialog).Button(kRecordingMerge), Qt::LeftButton);
      QTest::mouseClick(AsOptions(dialog).OkButton(), Qt::LeftButton);
      return dialog.result();
    });
    frame.OnCommand(kCommandRecordingOptions);
    QCOMPARE(platform.modalDialogs, (std::vector<QString>{QStringLiteral("RecordingOptionsDialog")}));
    // The click toggles the box, so the expected value is the opposite of whatever was stored at
    // the start.
    QCOMPARE(programSettings.mergeRecording, before.mergeRecording ? 0 : 1);
    programSettings = before;
  }

private:
  // Switches quantisation on, off and on again, changes other controls, then cancels.
  void CheckQuantizeThenCancel(RecordingOptionsDialog& options, bool viaCloseBox) {
    // QDialog turns close() into a reject only while it is visible, so the close box path needs
    // the dialog shown.
    options.show();
    QAbstractButton* quantize = options.Button(kRecordingQuantizeOn);
    QTest::mouseClick(quantize, Qt::LeftButton);
    // Read while the dialog is still open: the switch writes on the click itself, before OK or
    // cancel.
    QCOMPARE(settings.quantizeOn, 1);
    QVERIFY(options.QuantizeList()->isEnabled());
    QTest::mouseClick(quantize, Qt::LeftButton);
    QCOMPARE(settings.quantizeOn, 0);
    QVERIFY(!options.QuantizeList()->isEnabled());
    // The third click leaves quantisation on, which is the state the caller expects to survive the
    // cancel.
    QTest::mouseClick(quantize, Qt::LeftButton);
    // Everything else waits for OK.
    QTest::mouseClick(options.Button(kRecordingSelectedTrack), Qt::LeftButton);
    QTest::mouseClick(options.Button(kRecordingMerge), Qt::LeftButton);
    QTest::mouseClick(options.Button(kRecordingFilterNote), Qt::LeftButton);
    // Index 2 would be stored as division 2 on OK; after the cancel the default division must
    // still be there.
    options.QuantizeList()->setCurrentIndex(2);
    if (viaCloseBox) {
      options.close();
    } else {
      QTest::mouseClick(options.CancelButton(), Qt::LeftButton);
    }
  }
};

// Supplies main(), which runs the private slots as tests; methods under plain private are not run
// by themselves.
QTEST_MAIN(RecordingOptionsDialogTest)
#include "recording_options_dialog_test.moc"
