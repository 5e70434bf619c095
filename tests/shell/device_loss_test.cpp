// The message that a MIDI device went away: shown once per loss, playback stopped.
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/settings.h"
#include "model/song.h"
#include "shell/device_loss.h"
#include "ui/scripted_platform_services.h"

class DeviceLossTest : public QObject {
  Q_OBJECT
private slots:
  void lossIsToldOnceAndPlaybackStops() {
    Settings settings;
    SetDefaultSettings(settings);
    settings.outputDevice = 0;
    CSong song(&settings);
    song.Reset();
    auto timers = std::make_unique<ManualTimerService>();
    ManualTimerService* clock = timers.get();
    auto portFactory = std::make_unique<RecordingMidiPorts>(clock);
    RecordingMidiPorts* ports = portFactory.get();
    CMidiEngine engine(&settings, std::move(portFactory), std::move(timers));
    engine.Init(&song);
    ScriptedPlatformServices scripted;
    unsigned seen = 0;

    QCOMPARE(ReportLostMidiDevices(nullptr, engine, seen), 0);
    QCOMPARE(engine.Play(RecordMode::kPlayOnly), 1);
    ports->LoseOutputs(true);
    // The interface's timer may find the loss before the playback tick does: it stops playback.
    QCOMPARE(ReportLostMidiDevices(nullptr, engine, seen), 1);
    QCOMPARE(engine.playing.load(), 0);
    QCOMPARE(scripted.messages.size(), size_t{1});
    QCOMPARE(scripted.messages[0].text,
             QStringLiteral("Le périphérique MIDI a été perdu : son serveur s'est arrêté. La lecture est arrêtée."));
    QCOMPARE(scripted.messages[0].icon, MessageIcon::Warning);
    clock->Advance(Milliseconds(50));
    QCOMPARE(ReportLostMidiDevices(nullptr, engine, seen), 0);
    QCOMPARE(scripted.messages.size(), size_t{1});

    // A loss found by the playback tick is told by the next poll.
    ports->LoseOutputs(false);
    QCOMPARE(engine.OpenOutput(0), 1);
    QCOMPARE(engine.Play(RecordMode::kPlayOnly), 1);
    ports->LoseOutputs(true);
    clock->Advance(Milliseconds(20));
    QCOMPARE(engine.playing.load(), 0);
    QCOMPARE(ReportLostMidiDevices(nullptr, engine, seen), 1);
    QCOMPARE(scripted.messages.size(), size_t{2});
    engine.Shutdown();
  }
};

QTEST_MAIN(DeviceLossTest)
#include "device_loss_test.moc"
