// The WAVE conversion dialog over a scripted audio system, a manual clock and scripted
// message boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "dialogs/wave_conversion_dialog.h"
#include "capture/scripted_audio_system.h"
#include "dialogs/dialog_units.h"
#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/settings.h"
#include "model/song.h"
#include "ui/scripted_platform_services.h"

// Tests the WAVE conversion from its opening texts to the finished file, with no real sound card
// or MIDI port. Each test builds a converter over the engine and a scripted audio system, then the
// dialog over both. A capture takes three inputs: bytes fed through Record, song time moved by the
// manual clock, and Qt's event loop, which carries notices to the dialog. Checks that depend on
// that loop use the QTRY macros, which keep it running while they wait.
class WaveConversionDialogTest : public QObject {
  Q_OBJECT

private:
  // The song and the engine are given the address of these settings, which therefore have to
  // outlive both.
  Settings settings{};
  std::unique_ptr<CSong> song;
  // Not owned: the service belongs to the engine, so this pointer is good only while that engine
  // lives.
  ManualTimerService* clock = nullptr;
  std::unique_ptr<CMidiEngine> engine;
  std::unique_ptr<QTemporaryDir> folder;

  QString WavePath() const { return folder->filePath(QStringLiteral("chanson.wav")); }

private slots:
  void init() {
    SetDefaultSettings(settings);
    settings.outputDevice = 0;
    settings.inputDevice = -1;
    song = std::make_unique<CSong>(&settings);
    song->Reset();
    auto timers = std::make_unique<ManualTimerService>();
    // Taken before the unique_ptr is moved into the engine; afterwards the test has no other way
    // to reach the clock.
    clock = timers.get();
    engine = std::make_unique<CMidiEngine>(&settings, std::make_unique<RecordingMidiPorts>(clock), std::move(timers));
    engine->Init(song.get());
    SequenceHeader header;
    header.track = 0;
    header.endTick = 3840;
    CObjectEventNote* note = song->AddNote(song->AddSequence(header));
    note->tick = 0;
    note->endTick = 480;
    note->note = 64;
    note->velocity = 90;
    song->SetSongEnd(3840);  // bar 3
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
  }

  // The engine was given a plain pointer to the song, so it is stopped, shut down and destroyed
  // first. Resetting the folder deletes it with any file a test left there.
  void cleanup() {
    engine->Stop();
    engine->Shutdown();
    engine.reset();
    song.reset();
    folder.reset();
  }

  void showsTheFormatChoicesAndTheRangeFromThePositionToTheSongEnd() {
    ScriptedAudioSystem audio;
    CWaveConverter converter(*engine, QFile::encodeName(WavePath()).toStdString(), audio);
    // Set before the dialog is built, as the dialog takes its start text and the progress minimum
    // from this position.
    engine->SetPosition(960);
    WaveConversionDialog dialog(nullptr, converter, *engine);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Enregistrement en fichier WAVE"));
    const DialogUnits units(dialog.font());
    QCOMPARE(dialog.size(), units.Rect(0, 0, 200, 180).size());

    QStringList rates;
    for (int i = 0; i < dialog.SampleRateList()->count(); ++i) rates << dialog.SampleRateList()->itemText(i);
    QCOMPARE(rates, (QStringList{" 44100 Hz", " 22050 Hz", " 11025 Hz"}));
    QCOMPARE(dialog.SampleRateList()->currentIndex(), 0);
    QCOMPARE(dialog.ResolutionList()->itemText(0), QStringLiteral(" 16 bits"));
    QCOMPARE(dialog.ResolutionList()->itemText(1), QStringLiteral("  8 bits"));
    QCOMPARE(dialog.ResolutionList()->currentIndex(), 0);
    QCOMPARE(dialog.StereoBox()->text(), QString::fromUtf8("   Enregistrement stéréo"));
    QVERIFY(dialog.StereoBox()->isChecked());
    QCOMPARE(dialog.StartButton()->text(), QStringLiteral("Lancer"));
    QVERIFY(dialog.StartButton()->isDefault());
    QCOMPARE(dialog.CloseButton()->text(), QStringLiteral("Fermer"));
    QCOMPARE(dialog.StartButton()->geometry(), units.Rect(60, 163, 60, 14));
    QCOMPARE(dialog.Progress()->geometry(), units.Rect(20, 137, 160, 12));

    QStringList groups;
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) groups << group->title();
    // Sorted so that the comparison does not depend on the order in which findChildren returns the
    // boxes.
    groups.sort();
    QCOMPARE(groups, (QStringList{" Format d'enregistrement ", " Taille d'enregistrement "}));
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
      if (!label->text().isEmpty()) labels << label->text();
    for (const char* text : {"Taux d'échantillonnage:", "Résolution:", "Debut position", "Fin position"})
      QVERIFY2(labels.contains(QString::fromUtf8(text)), text);

    // Tick 960 at 4/4: bar 1, beat 3.
    QCOMPARE(dialog.StartText()->text(), QStringLiteral("0001.03.000"));
    QCOMPARE(dialog.EndText()->text(), QStringLiteral("0003.01.000"));
    // The progress bar counts in song ticks, from the position to the song end.
    QCOMPARE(dialog.Progress()->minimum(), 960);
    QCOMPARE(dialog.Progress()->maximum(), 3840);
    QCOMPARE(dialog.Progress()->value(), 960);
    QVERIFY(dialog.Timer().isActive());
    QCOMPARE(dialog.Timer().interval(), 100);

    // The position texts sit on white, whatever the dialog's own background.
    dialog.show();
    const QImage picture = dialog.grab().toImage();
    const QRect text = dialog.EndText()->geometry();
    // Compares a pixel just inside the text's lower right corner with one four pixels beyond its
    // right edge, which shows the dialog's own background.
    QCOMPARE(QColor(picture.pixel(text.right() - 2, text.bottom() - 1)), QColor(Qt::white));
    QVERIFY(QColor(picture.pixel(text.right() + 4, text.bottom() - 1)) != QColor(Qt::white));
    if (qEnvironmentVariableIsSet("QUORLA_SAVE_PICTURES")) picture.save(QStringLiteral("/tmp/wave_conversion_dialog.png"));
  }

  void atTheSongEndTheEndTextRepeatsTheStart() {
    ScriptedAudioSystem audio;
    CWaveConverter converter(*engine, "unused.wav", audio);
    // Tick 4000 lies past the song end at 3840, so that end cannot close the range. The bar's
    // maximum becomes 4001, one tick past the position.
    engine->SetPosition(4000);
    WaveConversionDialog dialog(nullptr, converter, *engine);
    QCOMPARE(dialog.EndText()->text(), dialog.StartText()->text());
    QCOMPARE(dialog.Progress()->maximum(), 4001);
  }

  void capturesWithTheChosenFormatAndCancelsWithoutKeepingTheFile() {
    ScriptedPlatformServices platform;
    ScriptedAudioSystem audio;
    CWaveConverter converter(*engine, QFile::encodeName(WavePath()).toStdString(), audio);
    QVERIFY(converter.OpenMixer());
    WaveConversionDialog dialog(nullptr, converter, *engine);
    dialog.show();
    // Row 2 is 11025 Hz and row 1 below is 8 bits. With stereo off, one second of sound takes
    // 11025 bytes.
    dialog.SampleRateList()->setCurrentIndex(2);
    dialog.ResolutionList()->setCurrentIndex(1);
    dialog.StereoBox()->setChecked(false);
    QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    QCOMPARE(audio.openedFormat.sampleRate, 11025u);
    QCOMPARE(audio.openedFormat.bitsPerSample, uint16_t(8));
    QCOMPARE(audio.openedFormat.channels, uint16_t(1));
    QVERIFY(!dialog.StartButton()->isEnabled());
    QCOMPARE(dialog.CloseButton()->text(), QStringLiteral("Annuler"));

    // The opened notice reaches the dialog through its event queue.
    QTRY_COMPARE(audio.input.started, 1);
    QCOMPARE(engine->playing.load(), 1);
    QVERIFY(audio.Record(11025 + 10, 0x90));
    clock->Advance(Milliseconds(500));
    QTRY_COMPARE(converter.Total(), 11025u);
    // The position is 0 in this test, so any value above 0 shows that the bar follows the song.
    QTRY_VERIFY(dialog.Progress()->value() > 0);

    // The answer is queued before the click because the question comes up as a result of it.
    platform.AnswerMessage(MessageAnswer::No);
    QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
    QCOMPARE(engine->playing.load(), 0);
    QTRY_COMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text,
             QString::fromUtf8(" Enregistrement interrompu!  Voulez-vous garder  \n l'enregistrement effectué? "));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Quorla 1.0"));
    QCOMPARE(platform.messages[0].buttons, MessageButtons::YesNo);
    QVERIFY(!QFile::exists(WavePath()));
    // An empty folder shows that no working file stays behind either, beyond the missing WAVE
    // file.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files).size(), 0);
    QCOMPARE(dialog.CloseButton()->text(), QStringLiteral("Fermer"));
    QVERIFY(dialog.isVisible());
    // The same button has two roles: during the capture it cancelled and left the dialog open, now
    // it closes it.
    QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(platform.unexpected, 0);
  }

  void theSongEndEndsTheCaptureAndClosesTheDialog() {
    ScriptedPlatformServices platform;
    ScriptedAudioSystem audio;
    CWaveConverter converter(*engine, QFile::encodeName(WavePath()).toStdString(), audio);
    QVERIFY(converter.OpenMixer());
    engine->SetPosition(3000);
    WaveConversionDialog dialog(nullptr, converter, *engine);
    dialog.show();
    QTest::mouseClick(dialog.StartButton(), Qt::LeftButton);
    QTRY_COMPARE(audio.input.started, 1);
    // Bytes of 0x01 are not quiet, so they keep the tail recording going after the song end.
    QVERIFY(audio.Record(44100 * 2 + 4, 0x01));
    // Bounded to 200 steps of 10 ms, two seconds of manual time, so an engine that stands still
    // fails the test instead of hanging it.
    for (int i = 0; i < 200 && engine->positionTick.load() < 3840u; ++i) clock->Advance(Milliseconds(10));
    // The release is recorded until a buffer is quiet.
    QTRY_VERIFY(converter.RecordingTail());
    QVERIFY(dialog.isVisible());
    // The zero bytes are the quiet that ends the capture. They also round off the total: 88204 +
    // 88196 = 176400 bytes, one second of 16-bit stereo at 44100 Hz.
    QVERIFY(audio.Record(44100 - 4 + 44100, 0x00));
    QTRY_VERIFY(!dialog.isVisible());
    QVERIFY(!dialog.Timer().isActive());
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral(" Enregistrement reussi!  "));
    QCOMPARE(platform.messages[0].icon, MessageIcon::Information);
    QFile file(WavePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A 44-byte WAVE header and 176400 bytes of sound, so both the loud and the quiet part are
    // kept.
    QCOMPARE(file.size(), qint64(44 + 44100 * 4));
  }

  void runReportsAMissingSoundCardOrRunsTheDialogModally() {
    ScriptedPlatformServices platform;
    ScriptedAudioSystem none;
    // Without a mixer the run returns -1 after one message, and no dialog is opened.
    none.mixerCount = 0;
    QCOMPARE(RunWaveConversion(nullptr, *engine, WavePath(), &none), -1);
    QCOMPARE(platform.messages.size(), size_t(1));
    QCOMPARE(platform.messages[0].text, QStringLiteral("  Carte son introuvable !!!"));
    QCOMPARE(platform.messages[0].caption, QStringLiteral("Quorla 1.0"));
    QCOMPARE(platform.messages[0].icon, MessageIcon::Information);
    QVERIFY(platform.modalDialogs.empty());

    ScriptedAudioSystem card;
    // Stands in for the user in the modal dialog: it presses Fermer at once, without starting a
    // capture.
    platform.AnswerModal([](QDialog& dialog) {
      auto& conversion = static_cast<WaveConversionDialog&>(dialog);
      QTest::mouseClick(conversion.CloseButton(), Qt::LeftButton);
      return conversion.result();
    });
    QCOMPARE(RunWaveConversion(nullptr, *engine, WavePath(), &card), 0);
    QCOMPARE(platform.modalDialogs.size(), size_t(1));
    QCOMPARE(platform.modalDialogs[0], QStringLiteral("WaveConversionDialog"));
    // The line is selected even though no capture took place, while the input stays unopened.
    QCOMPARE(card.selectedLine, 1);
    QCOMPARE(card.inputsOpened, 0);
  }
};

QTEST_MAIN(WaveConversionDialogTest)
#include "wave_conversion_dialog_test.moc"
