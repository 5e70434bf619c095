// The metronome dialog: its lists, the values it writes into the song, and the defaults it
// keeps for new songs only when asked to.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>
#include <cstring>

#include "dialogs/metronome_dialog.h"
#include "model/settings.h"
#include "model/song.h"
#include "ui/scripted_platform_services.h"

namespace {

// The cast is not checked at run time, so this helper belongs only in handlers that answer a
// MetronomeDialog; on another dialog the behaviour is undefined.
MetronomeDialog& AsMetronome(QDialog& dialog) { return static_cast<MetronomeDialog&>(dialog); }

// Matches the whole entry text, so the leading space of the entries must be given as well. When
// the text is missing, QVERIFY2 records the failure but returns only from this helper; the calling
// test goes on with the old selection.
void Choose(QComboBox* list, const QString& text) {
  const int index = list->findText(text);
  QVERIFY2(index >= 0, qPrintable(text));
  list->setCurrentIndex(index);
}

}  // namespace

class MetronomeDialogTest : public QObject {
  Q_OBJECT

  Settings settings{};
  // The song keeps a pointer to the settings and takes its metronome defaults from them in
  // Reset(), so settings has to be declared before it.
  CSong song{&settings};

private slots:
  // QtTest calls this before each test function. One test object serves them all, so what one test
  // writes into settings or song has to be undone here. The defaults come first because Reset()
  // copies the metronome values from the settings.
  void init() {
    SetDefaultSettings(settings);
    song.Reset();
  }

  void listsShowNotesVelocitiesAndChannels() {
    MetronomeDialog dialog(nullptr, song, settings);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Métronome"));
    QStringList groups;
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) groups << box->title();
    // Sorted so that the check does not depend on the order in which the dialog creates its boxes.
    groups.sort();
    QCOMPARE(groups, (QStringList{QStringLiteral(" Mesures "), QStringLiteral(" Temps ")}));

    for (int id : {kMetronomeBeatNote, kMetronomeBarNote}) {
      QComboBox* notes = dialog.List(id);
      QVERIFY(notes != nullptr);
      QCOMPARE(notes->count(), 128);
      // The name is the note within the octave, index % 12, followed by the octave, index / 12 -
      // 2. Index 37 is 3 * 12 + 1, which gives C# and 3 - 2 = 1; index 127 is 10 * 12 + 7, which
      // gives G and 8.
      const struct { int index; const char* text; } names[] = {
          {0, " C-2"}, {1, " C#-2"}, {23, " B-1"}, {24, " C0"}, {37, " C#1"},
          {40, " E1"}, {60, " C3"},  {70, " A#3"}, {127, " G8"},
      };
      for (const auto& name : names) QCOMPARE(notes->itemText(name.index), QString::fromLatin1(name.text));
    }
    for (int id : {kMetronomeBeatVelocity, kMetronomeBarVelocity}) {
      QComboBox* velocities = dialog.List(id);
      QCOMPARE(velocities->count(), 128);
      QCOMPARE(velocities->itemText(0), QStringLiteral(" 0"));
      QCOMPARE(velocities->itemText(127), QStringLiteral(" 127"));
    }
    for (int id : {kMetronomeBeatChannel, kMetronomeBarChannel}) {
      QComboBox* channels = dialog.List(id);
      QCOMPARE(channels->count(), 16);
      QCOMPARE(channels->itemText(0), QStringLiteral(" 1"));
      QCOMPARE(channels->itemText(9), QStringLiteral(" 10"));
      QCOMPARE(channels->itemText(15), QStringLiteral(" 16"));
    }
    // Numbers just outside 0 to 127 give an empty text instead of a made-up name.
    QCOMPARE(MetronomeNoteText(128), QString());
    QCOMPARE(MetronomeNoteText(-1), QString());
  }

  void opensOnTheSongsValuesWithSaveChecked() {
    // The values stand in pairs, bar before beat: on, note, channel, velocity. Each pair holds two
    // different values, so a control wired to the wrong half of a pair shows up below.
    song.metronome = MetronomeSettings{0, 1, 45, 50, 3, 12, 90, 70};
    MetronomeDialog dialog(nullptr, song, settings);
    QCOMPARE(dialog.CheckBox(kMetronomeBarOn)->isChecked(), false);
    QCOMPARE(dialog.CheckBox(kMetronomeBeatOn)->isChecked(), true);
    QCOMPARE(dialog.List(kMetronomeBarNote)->currentIndex(), 45);
    QCOMPARE(dialog.List(kMetronomeBeatNote)->currentIndex(), 50);
    // Channels are stored from 0 and shown from 1: the stored 3 appears as " 4" and the stored 12
    // as " 13".
    QCOMPARE(dialog.List(kMetronomeBarChannel)->currentText(), QStringLiteral(" 4"));
    QCOMPARE(dialog.List(kMetronomeBeatChannel)->currentText(), QStringLiteral(" 13"));
    QCOMPARE(dialog.List(kMetronomeBarVelocity)->currentIndex(), 90);
    QCOMPARE(dialog.List(kMetronomeBeatVelocity)->currentIndex(), 70);
    QCOMPARE(dialog.CheckBox(kMetronomeSaveDefaults)->isChecked(), true);
    QCOMPARE(dialog.CheckBox(kMetronomeSaveDefaults)->text(), QStringLiteral(" Sauvegarder ces valeurs"));
    QVERIFY(dialog.OkButton()->isDefault());
  }

  void okStoresTheChoiceInTheSongAndTheDefaults() {
    ScriptedPlatformServices platform;
    // The handler plays the user while RunMetronomeDialog is modal. It has to be registered before
    // that call, and it returns the result code the dialog ended with.
    platform.AnswerModal([](QDialog& dialog) {
      MetronomeDialog& metronome = AsMetronome(dialog);
      Choose(metronome.List(kMetronomeBarNote), QStringLiteral(" E1"));
      Choose(metronome.List(kMetronomeBeatNote), QStringLiteral(" C3"));
      Choose(metronome.List(kMetronomeBeatChannel), QStringLiteral(" 2"));
      Choose(metronome.List(kMetronomeBarVelocity), QStringLiteral(" 127"));
      metronome.CheckBox(kMetronomeBeatOn)->setChecked(false);
      QTest::mouseClick(metronome.OkButton(), Qt::LeftButton);
      return dialog.result();
    });
    song.metronome.barNote = 50;  // differs from the E1 chosen
    QCOMPARE(RunMetronomeDialog(nullptr, song, settings), 1);
    QCOMPARE(platform.modalDialogs.size(), size_t(1));
    QCOMPARE(platform.modalDialogs[0], QStringLiteral("MetronomeDialog"));
    // The fields the handler left alone keep their defaults: bar on, bar channel 9, beat velocity
    // 100. The rest follows from the choices: E1 is 40, C3 is 60, and channel " 2" is stored as 1.
    const MetronomeSettings expected{1, 0, 40, 60, 9, 1, 127, 100};
    QCOMPARE(song.metronome.barNote, 40);
    QCOMPARE(std::memcmp(&song.metronome, &expected, sizeof expected), 0);
    const int32_t words[8] = {1, 0, 40, 60, 9, 1, 127, 100};
    // The settings hold the defaults as eight 32-bit words in the field order of
    // MetronomeSettings, so the word at index 2 is the bar note.
    for (int i = 0; i < 8; ++i) QCOMPARE(settings.metronomeDefaults[i], words[i]);
    // A new song starts with the saved values.
    song.Reset();
    QCOMPARE(std::memcmp(&song.metronome, &expected, sizeof expected), 0);
  }

  void unsavedChoiceChangesOnlyTheOpenSong() {
    ScriptedPlatformServices platform;
    platform.AnswerModal([](QDialog& dialog) {
      MetronomeDialog& metronome = AsMetronome(dialog);
      Choose(metronome.List(kMetronomeBarNote), QStringLiteral(" E1"));
      Choose(metronome.List(kMetronomeBeatVelocity), QStringLiteral(" 64"));
      metronome.CheckBox(kMetronomeSaveDefaults)->setChecked(false);
      QTest::mouseClick(metronome.OkButton(), Qt::LeftButton);
      return dialog.result();
    });
    settings.metronomeDefaults[2] = 41;  // a default differing from E1
    // Reset() brings the changed default into the song, so the dialog opens on bar note 41 and
    // choosing E1 is a real change.
    song.Reset();
    QCOMPARE(RunMetronomeDialog(nullptr, song, settings), 1);
    QCOMPARE(song.metronome.barNote, 40);
    QCOMPARE(song.metronome.beatVelocity, 64);
    // Had the unsaved choice reached the defaults, index 2 would hold 40 and index 7 would hold
    // 64.
    const int32_t defaults[8] = {1, 1, 41, 37, 9, 9, 110, 100};
    for (int i = 0; i < 8; ++i) QCOMPARE(settings.metronomeDefaults[i], defaults[i]);
    // The open song loses its 40 and 64 here and takes the defaults again, 41 and 100.
    song.Reset();
    QCOMPARE(song.metronome.barNote, 41);
    QCOMPARE(song.metronome.beatVelocity, 100);
  }

  void closeBoxChangesNothing() {
    ScriptedPlatformServices platform;
    platform.AnswerModal([](QDialog& dialog) {
      MetronomeDialog& metronome = AsMetronome(dialog);
      Choose(metronome.List(kMetronomeBarNote), QStringLiteral(" E1"));
      metronome.CheckBox(kMetronomeBarOn)->setChecked(false);
      // QDialog turns a close into reject() only while it is visible, so the dialog is shown
      // before it is closed.
      dialog.show();
      dialog.close();
      return dialog.result();
    });
    song.metronome.barNote = 50;
    const MetronomeSettings before = song.metronome;
    // A copy of the whole structure, so the byte comparison at the end also notices a change
    // outside the metronome defaults.
    Settings settingsBefore = settings;
    QCOMPARE(RunMetronomeDialog(nullptr, song, settings), 0);
    QCOMPARE(std::memcmp(&song.metronome, &before, sizeof before), 0);
    QCOMPARE(std::memcmp(&settings, &settingsBefore, sizeof settings), 0);
  }

  void valueOutsideAListIsKeptOnOk() {
    song.metronome.barNote = 200;  // what a damaged file could hold
    MetronomeDialog dialog(nullptr, song, settings);
    // The list has entries 0 to 127 only, so 200 leaves it without a selection, which Qt reports
    // as index -1.
    QCOMPARE(dialog.List(kMetronomeBarNote)->currentIndex(), -1);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), 1);
    // A list without a selection must not be written back: the song keeps 200 and does not receive
    // -1. The beat note, whose list does have a selection, keeps its default 37.
    QCOMPARE(song.metronome.barNote, 200);
    QCOMPARE(song.metronome.beatNote, 37);
  }
};

// Supplies main() with the QApplication that widgets need. The .moc include is required because a
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(MetronomeDialogTest)
#include "metronome_dialog_test.moc"
