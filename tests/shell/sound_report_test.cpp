// What the user is told about sound: a chosen port that is missing, a synthesizer that cannot
// sound; and the port names kept in the settings file beside the record.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "model/settings.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/scripted_platform_services.h"
#include "ui/settings_file.h"
#include "shell/sound_report.h"
#include "ui/sound_settings.h"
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
    QVERIFY(scripted.notices.empty());  // the synthesizer standing in is still loading
    QCOMPARE(ReportSoundState(nullptr, engine, state), 0);  // once

    // It finishes loading and finds no audio server: told once, in a notice that leaves the
    // keyboard where it is, with advice that works while Options is greyed (no song open).
    system->synthProblem = SoundProblem::NoAudioServer;
    QCOMPARE(ReportSoundState(nullptr, engine, state), 1);
    QCOMPARE(ReportSoundState(nullptr, engine, state), 0);
    QCOMPARE(scripted.messages.size(), size_t{1});
    QCOMPARE(scripted.notices.size(), size_t{1});
    const QString noSong = scripted.notices[0];
    QVERIFY(noSong.contains(QString::fromUtf8("aucun serveur audio")));
    QVERIFY(noSong.contains(QString::fromUtf8("créer ou ouvrir un morceau (Fichier > Nouveau ou Ouvrir), puis")));
    QCOMPARE(noSong, SoundProblemText(SoundProblem::NoAudioServer, OptionsMenu::Greyed));
    // A song opens: the advice becomes the menu's own.
    TheSong().SetProjectOpen(1);
    QCOMPARE(ReportSoundState(nullptr, engine, state), 1);
    QCOMPARE(scripted.noticesClosed, std::vector<QString>{noSong});
    QCOMPARE(scripted.notices.size(), size_t{2});
    QCOMPARE(scripted.notices[1], SoundProblemText(SoundProblem::NoAudioServer, OptionsMenu::Usable));
    QVERIFY(scripted.notices[1].contains(QString::fromUtf8("choisir une sortie MIDI externe dans Options > Périphériques MIDI.")));
    TheSong().SetProjectOpen(0);
    // The server comes back, still at start-up: the notice goes at once, and only once.
    system->synthProblem = SoundProblem::None;
    ReportSoundState(nullptr, engine, state);
    QCOMPARE(scripted.noticesClosed.size(), size_t{2});
    QCOMPARE(scripted.noticesClosed[1], scripted.notices[1]);
    for (int i = 0; i < kStartUpPolls; ++i) QCOMPARE(ReportSoundState(nullptr, engine, state), 0);
    QCOMPARE(scripted.noticesClosed.size(), size_t{2});
    // Lost again during work: told again.
    system->synthProblem = SoundProblem::NoSoundFont;
    QCOMPARE(ReportSoundState(nullptr, engine, state), 1);
    QCOMPARE(scripted.messages.size(), size_t{1});
    QCOMPARE(scripted.notices.size(), size_t{3});
    QVERIFY(scripted.notices[2].contains(QString::fromUtf8("aucune banque de sons General MIDI trouvée")));

    // The port comes back: the polls reconnect it within about a second, without a box.
    system->outputs = {"Piano:out", "Module:midi_in"};
    for (int i = 0; i < kPollsPerReconnect; ++i) ReportSoundState(nullptr, engine, state);
    QCOMPARE(engine.portsRestored.load(), 1u);
    QCOMPARE(settings.outputDevice, 1);
    QCOMPARE(scripted.messages.size(), size_t{1});
    QCOMPARE(scripted.notices.size(), size_t{3});
    // The module plays now: the notice that the synthesizer cannot sound is no longer true and
    // goes away, once.
    QCOMPARE(scripted.noticesClosed.size(), size_t{3});
    QCOMPARE(scripted.noticesClosed[2], scripted.notices[2]);
    QCOMPARE(ReportSoundState(nullptr, engine, state), 0);
    QCOMPARE(scripted.noticesClosed.size(), size_t{3});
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
