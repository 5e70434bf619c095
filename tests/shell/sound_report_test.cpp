// What the user is told about sound: a chosen port that is missing, a synthesizer that cannot
// sound; and the port names kept in the settings file beside the record.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "model/settings.h"
#include "shell/scripted_platform_services.h"
#include "shell/settings_file.h"
#include "shell/sound_report.h"
#include "shell/sound_settings.h"
#include "tests/engine/named_ports.h"

class SoundReportTest : public QObject {
  Q_OBJECT
private slots:
  void missingPortAndSilentSynthAreToldOnceEach() {
    Settings settings;
    SetDefaultSettings(settings);
    auto system = std::make_shared<NamedPorts::Shared>();
    system->outputs = {"Piano:out"};
    system->synthProblem = SoundProblem::Pending;
    CMidiEngine engine(&settings, std::make_unique<NamedPorts>(system), std::make_unique<ManualTimerService>());
    engine.SetChosenPortNames("Module:midi_in", "");
    engine.Init(nullptr);
    ScriptedPlatformServices scripted;
    SoundReportState state;

    QCOMPARE(ReportSoundState(nullptr, engine, state), 1);
    QCOMPARE(scripted.messages.size(), size_t{1});
    QVERIFY(scripted.messages[0].text.contains(
        QString::fromUtf8("La sortie MIDI « Module:midi_in » est absente : le synthétiseur intégré la remplace.")));
    QCOMPARE(scripted.messages[0].icon, MessageIcon::Warning);
    QCOMPARE(ReportSoundState(nullptr, engine, state), 0);  // once

    // The synthesizer standing in finishes loading and finds no audio server: told once.
    system->synthProblem = SoundProblem::NoAudioServer;
    QCOMPARE(ReportSoundState(nullptr, engine, state), 1);
    QVERIFY(scripted.messages[1].text.contains(QString::fromUtf8("aucun serveur audio")));
    // Solved, then lost again during work: told again, in a notice that leaves the keyboard.
    system->synthProblem = SoundProblem::None;
    for (int i = 0; i < kStartUpPolls; ++i) QCOMPARE(ReportSoundState(nullptr, engine, state), 0);
    system->synthProblem = SoundProblem::NoSoundFont;
    QCOMPARE(ReportSoundState(nullptr, engine, state), 1);
    QCOMPARE(scripted.messages.size(), size_t{2});
    QCOMPARE(scripted.notices.size(), size_t{1});
    QVERIFY(scripted.notices[0].contains(QString::fromUtf8("aucune banque de sons General MIDI trouvée")));

    // The port comes back: the polls reconnect it within about a second, without a box.
    system->outputs = {"Piano:out", "Module:midi_in"};
    for (int i = 0; i < kPollsPerReconnect; ++i) ReportSoundState(nullptr, engine, state);
    QCOMPARE(engine.portsRestored.load(), 1u);
    QCOMPARE(settings.outputDevice, 1);
    QCOMPARE(scripted.messages.size(), size_t{2});
    QCOMPARE(scripted.notices.size(), size_t{1});
    // The module plays now: the notice that the synthesizer cannot sound is no longer true and
    // goes away, once.
    QCOMPARE(scripted.noticesClosed, 1);
    QCOMPARE(ReportSoundState(nullptr, engine, state), 0);
    QCOMPARE(scripted.noticesClosed, 1);
    engine.Shutdown();
  }

  void portNamesLiveBesideTheRecord() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("quorla.ini"));
    Settings settings;
    SetDefaultSettings(settings);
    settings.outputDevice = 3;
    QCOMPARE(SaveSettings(settings, path), 1);
    QVERIFY(UpdateProfileFile(path, {{kSoundSection, "SoundFont", "/opt/sons/piano.sf2"},
                                     {kSoundSection, "AudioDriver", "alsa"}}));
    QCOMPARE(SavePortNames("Module:midi_in", "Clavier:capture", path), 1);
    QCOMPARE(SavePortNames("Synthé", "", path), 1);
    const SoundSettings sound = LoadSoundSettings(path);
    QCOMPARE(sound.outputPort, std::string("Synthé"));
    QCOMPARE(sound.inputPort, std::string());
    QCOMPARE(sound.soundFont, std::string("/opt/sons/piano.sf2"));  // keys written by hand stay
    QCOMPARE(sound.audioDriver, std::string("alsa"));
    Settings reread;
    SetDefaultSettings(reread);
    QCOMPARE(LoadSettings(reread, path), 1);
    QCOMPARE(reread.outputDevice, 3);  // the record is untouched
    QCOMPARE(LoadSoundSettings(folder.filePath(QStringLiteral("absent.ini"))).outputPort, std::string());
  }
};

QTEST_MAIN(SoundReportTest)
#include "sound_report_test.moc"
