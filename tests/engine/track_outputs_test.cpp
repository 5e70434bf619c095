// An output per track on the manual clock: each track's messages reach its own port only, at
// their due time; chase, loops, stop and panic reach every port in use; a port lost among
// several stops playback and is reopened by name; a port not listed is missing until it is.
#include <optional>
#include <set>

#include "engine/platform/system_midi_ports.h"
#include "engine_fixture.h"

namespace {

constexpr int64_t kStartUs = 1000 * 1000;  // the manual clock's time when Play starts
constexpr int64_t kQuarterUs = 500 * 1000;  // 120 BPM, 480 ticks per quarter

// Recording ports whose list can leave some out (a port not plugged in yet).
class PluggablePorts : public RecordingMidiPorts {
public:
  PluggablePorts(TimerService* clock) : RecordingMidiPorts(clock, 3, 1) {}
  std::vector<MidiDeviceInfo> ListOutputs() override {
    std::vector<MidiDeviceInfo> all = RecordingMidiPorts::ListOutputs();
    std::erase_if(all, [this](const MidiDeviceInfo& d) { return unplugged.count(d.index) != 0; });
    return all;
  }
  std::set<int> unplugged;
};

class TrackOutputsTest : public EngineTest {
protected:
  // Devices the non-reset messages of `status` on `channel` went to, each once.
  std::set<int> DevicesOf(uint32_t status, int channel) const {
    std::set<int> devices;
    for (const SentMessage& m : SentWith(status + static_cast<uint32_t>(channel))) devices.insert(m.device);
    return devices;
  }
  std::vector<int64_t> DueTimesOn(int device, uint32_t message) const {
    std::vector<int64_t> out;
    for (const SentMessage& m : Sent())
      if (!m.reset && !m.byReset && m.device == device && m.message == message) out.push_back(m.dueUs);
    return out;
  }
  bool GotOnEveryChannel(int device, int controller) const {
    for (uint32_t c = 0; c < 16; ++c) {
      bool seen = false;
      for (const SentMessage& m : Sent()) seen |= m.device == device && m.message == PackMessage(0xB0 + c, controller, 0);
      if (!seen) return false;
    }
    return true;
  }
};

}  // namespace

TEST_F(TrackOutputsTest, EachTracksMessagesReachItsOwnPortOnlyAtTheirDueTime) {
  // The devices dialog's output is device 0; track 1 names device 1, track 2 the synthesizer.
  engine->SetTrackOutput(1, "Test out 1");
  engine->SetTrackOutput(2, "Test out -1");
  EXPECT_EQ(engine->OpenOutputCount(), 3);
  AddProgram(1, 0, 33);
  for (int t = 0; t < 3; ++t) {
    AddNote(t, 480, 720, 60 + t);
    AddNote(t, 960 + 120 * t, 1200 + 120 * t, 70 + t);
  }
  AddController(2, 960, 7, 90);
  ports->ClearSent();
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(1500);
  const int device[3] = {0, 1, -1};
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(DevicesOf(0x90, t), (std::set<int>{device[t]})) << "note-ons";
    EXPECT_EQ(DevicesOf(0xC0, t), (std::set<int>{device[t]})) << "programs";
    // The same tick is the same clock time on every port.
    EXPECT_EQ(DueTimesOn(device[t], PackMessage(0x90 + t, 60 + t, 100)), (std::vector<int64_t>{kStartUs + kQuarterUs}));
    EXPECT_EQ(DueTimesOn(device[t], PackMessage(0x90 + t, 70 + t, 100)),
              (std::vector<int64_t>{kStartUs + 2 * kQuarterUs + kQuarterUs * t / 4}));
    EXPECT_EQ(DueTimesOn(device[t], PackMessage(0x80 + t, 60 + t, 0)), (std::vector<int64_t>{kStartUs + kQuarterUs * 3 / 2}));
  }
  EXPECT_TRUE(DueTimesOn(0, PackMessage(0xB2, 7, 90)).empty()) << "track 2's volume goes to its own port";
  EXPECT_EQ(DueTimesOn(-1, PackMessage(0xB2, 7, 90)), (std::vector<int64_t>{kStartUs + 2 * kQuarterUs}));
  // What concerns every channel at the start reaches every port.
  for (int d : device) EXPECT_TRUE(GotOnEveryChannel(d, 121)) << d;
}

TEST_F(TrackOutputsTest, ChaseLoopStopAndPanicReachEveryPortInUse) {
  engine->SetTrackOutput(1, "Test out 1");
  AddController(1, 0, 10, 20);
  AddNote(1, 0, 1920 * 4, 64, 80);   // held across the start
  AddNote(0, 0, 1920 * 4, 50, 90);
  engine->positionTick = 960;
  ports->ClearSent();
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(20);
  // The chase strikes each held note and sets each controller on its own track's port.
  EXPECT_EQ(DevicesOf(0x90, 1), (std::set<int>{1}));
  EXPECT_EQ(DevicesOf(0x90, 0), (std::set<int>{0}));
  EXPECT_EQ(DueTimesOn(1, PackMessage(0xB1, 10, 20)).size(), 1u);

  // A loop jump resets the controllers of every port and ends the held notes wherever they sound.
  song->ChangeLocatorStart(960 - song->GetLocatorStart());
  song->ChangeLocatorEnd(1920 - song->GetLocatorEnd());
  song->SetTransportOption(1);
  ports->ClearSent();
  Run(1100);
  ASSERT_GE(engine->loopPasses.load(), 1);
  for (int d : {0, 1}) {
    EXPECT_TRUE(GotOnEveryChannel(d, 121)) << d;
    EXPECT_FALSE(DueTimesOn(d, PackMessage(0x81, 64, 0)).empty()) << d;
  }
  EXPECT_EQ(DevicesOf(0x90, 1), (std::set<int>{1})) << "the loop start's chase";

  ports->ClearSent();
  engine->Panic();
  for (int d : {0, 1}) {
    EXPECT_TRUE(GotOnEveryChannel(d, 121)) << d;
    bool reset = false;
    for (const SentMessage& m : Sent()) reset |= m.reset && m.device == d;
    EXPECT_TRUE(reset) << d;
  }
  EXPECT_EQ(ResetSentWith(0x81, 64).size(), 1u) << "the track's held note ends on its port";
  EXPECT_EQ(ResetSentWith(0x81, 64).at(0).device, 1);

  ports->ClearSent();
  engine->Stop();
  for (int d : {0, 1}) EXPECT_TRUE(GotOnEveryChannel(d, 123)) << d;
}

TEST_F(TrackOutputsTest, PortsAreSharedAndClosedWhenNoTrackNamesThem) {
  EXPECT_EQ(ports->OpenOutputs(), 1);
  engine->SetTrackOutput(3, "Test out 1");
  engine->SetTrackOutput(4, "Test out 1");
  engine->SetTrackOutput(5, "Test out 0");  // the devices dialog's own: no second port
  EXPECT_EQ(ports->OpenOutputs(), 2);
  EXPECT_EQ(engine->OpenOutputCount(), 2);
  engine->SetTrackOutput(3, "");
  EXPECT_EQ(ports->OpenOutputs(), 2);
  engine->SetTrackOutput(4, "");
  EXPECT_EQ(ports->OpenOutputs(), 1);
  // The devices dialog moves the engine to device 1: the track naming device 0 gets a port.
  engine->OpenOutput(1);
  EXPECT_EQ(ports->OpenOutputs(), 2);
  engine->SendTrackProgram(5, 7);
  EXPECT_EQ(DevicesOf(0xC0, 5), (std::set<int>{0}));
  engine->Shutdown();
  EXPECT_EQ(ports->OpenOutputs(), 0);
}

TEST_F(TrackOutputsTest, TheSongsNamesAreTakenAtPlay) {
  song->SetTrackOutputName(2, "Test out 1");
  AddNote(2, 0, 240, 60);
  ports->ClearSent();
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(100);
  EXPECT_EQ(engine->TrackOutput(2), "Test out 1");
  EXPECT_EQ(DevicesOf(0x90, 2), (std::set<int>{1}));
}

TEST_F(TrackOutputsTest, ALostPortAmongSeveralStopsPlaybackAndIsReopenedByName) {
  engine->SetTrackOutput(1, "Test out 1");
  AddNote(0, 0, 1920 * 4, 50);
  AddNote(1, 0, 1920 * 4, 64);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(100);
  ports->LoseOutput(1);
  Run(50);
  EXPECT_EQ(engine->playing.load(), 0) << "a lost track port stops playback as the main one does";
  EXPECT_EQ(engine->devicesLost.load(), 1u);
  Run(50);
  EXPECT_EQ(engine->devicesLost.load(), 1u) << "the loss counts once";
  // Still listed: the next reconnection replaces it by the port of the same name.
  ports->ClearSent();
  EXPECT_EQ(engine->ReconnectPorts(), 1);
  EXPECT_EQ(engine->portsRestored.load(), 1u);
  EXPECT_EQ(ports->OpenOutputs(), 2);
  EXPECT_EQ(engine->TrackOutputMissing(1), 0);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(100);
  EXPECT_EQ(engine->playing.load(), 1);
  EXPECT_EQ(DevicesOf(0x90, 1), (std::set<int>{1}));
}

TEST(TrackOutputsMissing, APortNotListedPlaysOnTheMainOutputUntilItComesBack) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.outputDevice = 0;
  CSong song(&settings);
  song.Reset();
  auto timers = std::make_unique<ManualTimerService>();
  auto owned = std::make_unique<PluggablePorts>(timers.get());
  PluggablePorts* ports = owned.get();
  ports->unplugged = {2};
  CMidiEngine engine(&settings, std::move(owned), std::move(timers));
  engine.Init(&song);
  const uint32_t missingBefore = engine.portsMissing.load();
  engine.SetTrackOutput(1, "Test out 2");
  EXPECT_EQ(engine.TrackOutputMissing(1), 1);
  EXPECT_EQ(engine.TrackOutput(1), "Test out 2") << "the choice is kept by name";
  EXPECT_EQ(engine.portsMissing.load(), missingBefore + 1);
  engine.SendTrackProgram(1, 5);
  EXPECT_EQ(ports->Sent().back().device, 0) << "heard on the main output meanwhile";
  EXPECT_EQ(engine.ReconnectPorts(), 0);
  ports->unplugged.clear();
  EXPECT_EQ(engine.ReconnectPorts(), 1);
  EXPECT_EQ(engine.TrackOutputMissing(1), 0);
  engine.SendTrackProgram(1, 6);
  EXPECT_EQ(ports->Sent().back().device, 2);
  engine.Shutdown();
}

// Ports whose output -1 carries the built-in synthesizer's name, as the program's do.
class SynthNamedPorts : public RecordingMidiPorts {
public:
  using RecordingMidiPorts::RecordingMidiPorts;
  std::vector<MidiDeviceInfo> ListOutputs() override {
    std::vector<MidiDeviceInfo> all = RecordingMidiPorts::ListOutputs();
    for (MidiDeviceInfo& d : all)
      if (d.index == -1) d.name = kBuiltinSynthName;
    return all;
  }
  std::unique_ptr<MidiOutPort> OpenOutput(int device) override {
    opened.push_back(device);
    return RecordingMidiPorts::OpenOutput(device);
  }
  std::vector<int> opened;
};

TEST(TrackOutputsSynthesizer, NewSoundOptionsReopenATracksSynthesizer) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.outputDevice = 0;
  CSong song(&settings);
  song.Reset();
  auto timers = std::make_unique<ManualTimerService>();
  auto owned = std::make_unique<SynthNamedPorts>(timers.get());
  SynthNamedPorts* ports = owned.get();
  CMidiEngine engine(&settings, std::move(owned), std::move(timers));
  engine.Init(&song);
  engine.SetTrackOutput(6, kBuiltinSynthName);
  EXPECT_EQ(ports->opened, (std::vector<int>{0, -1}));
  engine.SetSynthOptions({"/x/other.sf2", ""});
  EXPECT_EQ(ports->opened, (std::vector<int>{0, -1, -1})) << "the track's synthesizer opens again with the new sound";
  EXPECT_EQ(ports->OpenOutputs(), 2);
  EXPECT_EQ(engine.TrackOutputMissing(6), 0);
  engine.SetSynthOptions({"/x/other.sf2", ""});
  EXPECT_EQ(ports->opened.size(), 3u) << "the same options again change nothing";
  engine.SendTrackProgram(6, 3);
  EXPECT_EQ(ports->Sent().back().device, -1);
  engine.Shutdown();
}
