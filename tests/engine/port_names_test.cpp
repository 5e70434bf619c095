/*
 * Checks how the engine ties its chosen MIDI ports to names rather than list numbers, and what it
 * falls back on when a named port is absent. A typical test edits the port lists in the shared
 * system record, calls Start to build an engine on them, then changes the lists or flags and calls
 * ReconnectPorts or reads the devices again. The outcome is read from the log of opened ports, the
 * device numbers in the settings and the engine's counters. The last test checks which source wins
 * for the synthesizer's sound font and audio driver.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/synth_options.h"
#include "model/settings.h"
#include "model/song.h"
#include "named_ports.h"

namespace {

class PortNamesTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetDefaultSettings(settings);
    // The order matters, since a device number is an index into these lists: output 2 is Drums:in
    // and input 1 is Pads:capture until a test replaces them.
    system->outputs = {"Piano:out", "Module:midi_in", "Drums:in"};
    system->inputs = {"Clavier:capture", "Pads:capture"};
  }
  // An engine on the ports as they are listed now, with the chosen names, bound and started.
  void Start(const std::string& output, const std::string& input) {
    // The ports object shares system with the fixture, so a test can still change the lists and
    // read the log after the engine has taken the object over.
    engine = std::make_unique<CMidiEngine>(&settings, std::make_unique<NamedPorts>(system),
                                           std::make_unique<ManualTimerService>());
    engine->SetChosenPortNames(output, input);
    // Emptied before Init so that the log holds just what Init and StartInput open; some tests
    // compare the whole list.
    system->opened.clear();
    engine->Init(nullptr);
    engine->StartInput();
  }
  Settings settings;
  std::shared_ptr<NamedPorts::Shared> system = std::make_shared<NamedPorts::Shared>();
  std::unique_ptr<CMidiEngine> engine;
};

}  // namespace

TEST_F(PortNamesTest, TheNameWinsOverTheNumberWhenPortsComeInAnotherOrder) {
  settings.outputDevice = 1;  // the record's numbers point at other ports by now
  settings.inputDevice = 0;
  system->outputs = {"Drums:in", "Piano:out", "Module:midi_in"};
  system->inputs = {"Pads:capture", "Clavier:capture"};
  // The names are looked up in the new order: Module:midi_in is at 2 and Clavier:capture at 1, and
  // these indexes replace the stale 1 and 0 in the settings.
  Start("Module:midi_in", "Clavier:capture");
  EXPECT_EQ(system->opened, (std::vector<std::string>{"in:Clavier:capture", "out:Module:midi_in"}));
  EXPECT_EQ(settings.outputDevice, 2);
  EXPECT_EQ(settings.inputDevice, 1);
  EXPECT_EQ(engine->portsMissing.load(), 0u);

  // Reading the list again after another reorder keeps the record's numbers true.
  system->outputs = {"Module:midi_in", "Drums:in"};
  system->inputs = {"Clavier:capture"};
  // Reading a list also rewrites the number in the settings: the output goes from 2 to 0 and the
  // input from 1 to 0, while the open ports are left alone.
  engine->GetOutputDevices();
  engine->GetInputDevices();
  EXPECT_EQ(settings.outputDevice, 0);
  EXPECT_EQ(settings.inputDevice, 0);
  EXPECT_EQ(system->opened.size(), 2u) << "nothing reopened";
}

TEST_F(PortNamesTest, ARecordWithoutNamesOpensByNumberAndRemembersTheNames) {
  settings.outputDevice = 2;
  settings.inputDevice = 1;
  // With empty names the numbers decide, and the names found at those indexes are stored as the
  // choice.
  Start("", "");
  EXPECT_EQ(engine->ChosenOutputName(), "Drums:in");
  EXPECT_EQ(engine->ChosenInputName(), "Pads:capture");
  // A port chosen in the devices dialog becomes the one remembered.
  engine->OpenOutput(0);
  // Choosing no input is a choice too, so it clears the remembered name instead of keeping
  // Pads:capture.
  engine->OpenInput(-1);
  EXPECT_EQ(engine->ChosenOutputName(), "Piano:out");
  EXPECT_EQ(engine->ChosenInputName(), "");
}

TEST_F(PortNamesTest, AMissingPortFallsBackOnceAndReopensWhenItComesBack) {
  system->outputs = {"Piano:out"};
  system->inputs = {"Pads:capture"};
  Start("Module:midi_in", "Clavier:capture");
  EXPECT_EQ(system->opened, (std::vector<std::string>{"out:synth"})) << "built-in synthesizer, no input";
  EXPECT_EQ(settings.outputDevice, -1);
  EXPECT_EQ(settings.inputDevice, -1);
  EXPECT_EQ(engine->HasInput(), 0);
  // One for the output and one for the input.
  EXPECT_EQ(engine->portsMissing.load(), 2u);
  EXPECT_EQ(engine->MissingOutputName(), "Module:midi_in");
  EXPECT_EQ(engine->MissingInputName(), "Clavier:capture");

  EXPECT_EQ(engine->ReconnectPorts(), 0) << "still away";
  EXPECT_EQ(engine->ChosenOutputName(), "Module:midi_in") << "the fallback is not a new choice";

  system->outputs = {"Piano:out", "Drums:in", "Module:midi_in"};
  system->inputs = {"Clavier:capture", "Pads:capture"};
  // The result tells that something was reopened, not how many ports: two come back here, and
  // portsRestored also rises by just one.
  EXPECT_EQ(engine->ReconnectPorts(), 1);
  EXPECT_EQ(system->opened.back(), "in:Clavier:capture");
  EXPECT_EQ(system->opened[system->opened.size() - 2], "out:Module:midi_in");
  // Start called StartInput while no input was open, so ReconnectPorts has to start the reopened
  // input itself.
  EXPECT_EQ(system->started, (std::vector<std::string>{"Clavier:capture"})) << "the input delivers again";
  EXPECT_EQ(settings.outputDevice, 2);
  EXPECT_EQ(settings.inputDevice, 0);
  EXPECT_EQ(engine->MissingOutputName(), "");
  EXPECT_EQ(engine->portsRestored.load(), 1u);
  EXPECT_EQ(engine->ReconnectPorts(), 0) << "nothing more to do";
}

TEST_F(PortNamesTest, ALostPortIsReopenedByNameOnceListedAgain) {
  Start("Drums:in", "Pads:capture");
  system->lost = true;  // its server went away
  system->outputs.clear();
  system->inputs.clear();
  // With both lists empty neither name can be found, so nothing is reopened.
  EXPECT_EQ(engine->ReconnectPorts(), 0);
  // The server is back with the ports in another order.
  system->lost = false;
  system->outputs = {"Drums:in", "Piano:out"};
  system->inputs = {"Pads:capture"};
  // Drums:in was at index 2 and is now at 0, so going by the old number would miss it.
  EXPECT_EQ(engine->ReconnectPorts(), 1);
  EXPECT_EQ(system->opened.back(), "in:Pads:capture");
  EXPECT_EQ(settings.outputDevice, 0);
  EXPECT_EQ(engine->CheckDevices(), 0) << "the new ports are not lost";
}

TEST_F(PortNamesTest, APortWhoseOtherEndLeftGivesWayAndIsConnectedAgain) {
  Start("Drums:in", "Pads:capture");
  system->disconnected = true;  // the clients we were connected to quit
  system->outputs = {"Piano:out"};
  system->inputs = {};
  // The fallback is opened inside this call, yet the result is 0: switching to the synthesizer
  // does not count as a reconnection.
  EXPECT_EQ(engine->ReconnectPorts(), 0);
  EXPECT_EQ(system->opened.back(), "out:synth");
  EXPECT_EQ(engine->HasInput(), 0);
  EXPECT_EQ(engine->portsMissing.load(), 2u);
  EXPECT_EQ(engine->MissingOutputName(), "Drums:in");
  system->disconnected = false;
  system->outputs = {"Piano:out", "Drums:in"};
  system->inputs = {"Pads:capture"};
  EXPECT_EQ(engine->ReconnectPorts(), 1);
  // ReconnectPorts opens the output before the input, so the output is the last entry but one.
  EXPECT_EQ(system->opened[system->opened.size() - 2], "out:Drums:in");
  EXPECT_EQ(system->opened.back(), "in:Pads:capture");
  EXPECT_EQ(settings.outputDevice, 1);
  // The counter is a running total of absences and does not go down when a port returns.
  EXPECT_EQ(engine->portsMissing.load(), 2u) << "coming back is no new absence";
}

TEST_F(PortNamesTest, AnOpenPortThatLeavesTheListGivesWayWhenTheListIsRead) {
  Start("Piano:out", "Clavier:capture");
  system->outputs = {"Drums:in"};
  system->inputs = {};
  // No ReconnectPorts is needed here: reading each list is enough to swap the vanished output for
  // the synthesizer and to drop the vanished input.
  engine->GetOutputDevices();
  engine->GetInputDevices();
  EXPECT_EQ(system->opened.back(), "out:synth");
  EXPECT_EQ(settings.outputDevice, -1);
  EXPECT_EQ(engine->HasInput(), 0);
  EXPECT_EQ(engine->portsMissing.load(), 2u);
  EXPECT_EQ(engine->ChosenOutputName(), "Piano:out");
}

TEST_F(PortNamesTest, TheSynthesizersProblemIsPublished) {
  system->synthProblem = SoundProblem::NoAudioServer;
  Start("", "");
  settings.outputDevice = -1;
  engine->OpenOutput(-1);
  EXPECT_EQ(engine->OutputSoundProblem(), SoundProblem::NoAudioServer);
  // The synthesizer's problem is still set in system, but it no longer applies once output 0, a
  // listed port, is in use.
  engine->OpenOutput(0);
  EXPECT_EQ(engine->OutputSoundProblem(), SoundProblem::None);
}

TEST_F(PortNamesTest, WhilePlayingOnlyTheSynthesizerLooksForItsAudioServer) {
  // The audio server restarted during the song: the synthesizer's stream comes back while it
  // plays, but no port is listed or reopened until it stops.
  system->synthProblem = SoundProblem::NoAudioServer;
  Start("Drums:in", "");
  settings.outputDevice = -1;
  engine->OpenOutput(-1);
  CSong song;
  song.SetSettings(&settings);
  song.Reset();
  engine->Init(&song);
  // Start and OpenOutput have already written to the log, so it is emptied to show that nothing is
  // opened during playback.
  system->opened.clear();
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  EXPECT_EQ(engine->ReconnectPorts(), 0);
  EXPECT_EQ(system->synthRetries, 1);
  EXPECT_TRUE(system->opened.empty());
  engine->Stop();
  engine->ReconnectPorts();
  EXPECT_EQ(system->synthRetries, 2);
}

TEST(SynthOptions, CommandLineThenEnvironmentThenSettings) {
  // An empty string counts as not given and the next source is asked: in the fourth row the
  // variable is set but empty, so the settings' /c.sf2 is used.
  struct Case {
    const char* commandLine;
    const char* environment;  // null: unset
    const char* settings;
    const char* font;
  } cases[] = {
      {"/a.sf2", "/b.sf2", "/c.sf2", "/a.sf2"},
      {"", "/b.sf2", "/c.sf2", "/b.sf2"},
      {"", nullptr, "/c.sf2", "/c.sf2"},
      {"", "", "/c.sf2", "/c.sf2"},
      {"", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    // The final 1 makes setenv overwrite the value left by the row before.
    if (c.environment) setenv(kSoundFontVariable, c.environment, 1);
    else unsetenv(kSoundFontVariable);
    EXPECT_EQ(ChooseSynthOptions(c.commandLine, "", c.settings, "").soundFont, c.font) << c.commandLine << c.settings;
  }
  // The variable belongs to the whole process, so it must not leak into later tests.
  unsetenv(kSoundFontVariable);
  // The arguments are the command line's font and driver, then the settings' font and driver; here
  // jack beats alsa.
  EXPECT_EQ(ChooseSynthOptions("", "jack", "", "alsa").audioDriver, "jack");
  EXPECT_EQ(ChooseSynthOptions("", "", "", "alsa").audioDriver, "alsa");
  EXPECT_EQ(ChooseSynthOptions("", "", "", "oss").audioDriver, "") << "unknown: every driver is tried";
}
