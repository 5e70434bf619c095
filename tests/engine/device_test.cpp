/*
 * Drives the engine through opening, replacing and losing devices and checks which messages leave
 * it. The fixture has already opened output 0 and input 0 and started the input, so the tests
 * clear the recorded messages first, then act and compare what was sent. Messages recorded with
 * byReset came from an output's reset, the others from the engine's ordinary sends, and several
 * checks depend on that difference. The last test builds its own engine, because it needs settings
 * that open no device.
 */
#include "engine_fixture.h"

TEST_F(EngineTest, InitOpensTheDevicesOfTheSettingsAndShutdownClosesThem) {
  EXPECT_EQ(ports->OpenOutputs(), 1);
  EXPECT_EQ(ports->OpenInputs(), 1);
  EXPECT_EQ(engine->HasOutput(), 1);
  EXPECT_EQ(engine->HasInput(), 1);
  EXPECT_EQ(engine->tempo.load(), 120);
  EXPECT_EQ(engine->signature[0].load(), 4);
  auto outputs = engine->GetOutputDevices();
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs.front().index, -1) << "the built-in synthesizer leads the list";
  // The fixture's TearDown calls Stop and Shutdown again, so the engine has to accept being shut
  // down twice.
  engine->Shutdown();
  EXPECT_EQ(ports->OpenOutputs(), 0);
  EXPECT_EQ(ports->OpenInputs(), 0);
  EXPECT_EQ(engine->HasOutput(), 0);
}

TEST_F(EngineTest, OutsidePlaybackSends) {
  ports->ClearSent();
  engine->SendDefaultPrograms(16);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 16u);
  // The channel is the low four bits of the status: channel 5 gets 0xC5 with DefaultPrograms[5].
  for (uint32_t c = 0; c < 16; ++c) EXPECT_EQ(sent[c].message, PackMessage(0xC0 + c, DefaultPrograms[c]));

  ports->ClearSent();
  // PreviewNoteOff ends the last previewed channel and key and does not forget them, so each call
  // sends a note-off, even a repeated one.
  engine->PreviewNoteOff();  // nothing held yet: channel 0, key 0
  engine->SendTrackProgram(5, 20);
  engine->PreviewNoteOn(3, 60);
  engine->PreviewNoteOff();
  engine->PreviewNoteOff();  // the same note-off again
  std::vector<uint32_t> messages;
  for (const SentMessage& m : Sent()) messages.push_back(m.message);
  EXPECT_EQ(messages, (std::vector<uint32_t>{PackMessage(0x80, 0, 0), PackMessage(0xC5, 20), PackMessage(0x93, 60, 127),
                                             PackMessage(0x83, 60, 0), PackMessage(0x83, 60, 0)}));
}

TEST_F(EngineTest, InputIsEchoedOnlyWhileStarted) {
  ports->ClearSent();
  // Undoes the StartInput of SetUp, so the first injected note must be dropped.
  engine->ResetInput();
  EXPECT_EQ(ports->Inject(PackMessage(0x90, 60, 90)), 0);
  engine->StartInput();
  EXPECT_EQ(ports->Inject(PackMessage(0x90, 60, 90)), 1);
  // Handed straight to the engine's handler, past the port, to show that the kind of message
  // decides: the data alone would pass for a note-on.
  engine->OnMidiInput(kMidiInputLongData, PackMessage(0x90, 61, 90));  // not a short message
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].message, PackMessage(0x90, 60, 90));
}

TEST_F(EngineTest, ReopeningDevicesAndRefusedDevices) {
  EXPECT_EQ(engine->OpenOutput(1), 1);
  EXPECT_EQ(ports->OpenOutputs(), 1) << "the old output was closed";
  EXPECT_EQ(engine->OpenInput(1), 1);
  EXPECT_EQ(ports->OpenInputs(), 1);
  // A failed open does not fall back: input 1 is closed first, so the engine is left with no
  // input.
  EXPECT_EQ(engine->OpenInput(7), 0);
  EXPECT_EQ(engine->HasInput(), 0);
  ports->RefuseInput(0);
  EXPECT_EQ(engine->OpenInput(0), 0);
  ports->RefuseOutput(0);
  EXPECT_EQ(engine->OpenOutput(0), 0);
  EXPECT_EQ(engine->HasOutput(), 0);
}

// A held note ends when the output it sounded on is given up (by a change of device or at
// shutdown), and a key played through ends when its input is given up.
TEST_F(EngineTest, AnOutputGivenUpReleasesItsSoundingNotes) {
  ports->ClearSent();
  ASSERT_EQ(ports->Inject(PackMessage(0x92, 64, 90)), 1);
  ASSERT_EQ(engine->OpenOutput(1), 1);
  std::vector<SentMessage> released;
  // The note-off must come from the reset of device 0, the output the note sounded on, not from
  // the newly opened device 1.
  for (const SentMessage& m : Sent())
    if (m.device == 0 && m.byReset && m.message == PackMessage(0x82, 64, 0)) released.push_back(m);
  EXPECT_EQ(released.size(), 1u) << "the note-off went to device 0 before it closed";

  // A key held on an input that goes away never sends its note-off.
  ports->ClearSent();
  // Output 1 is open by now, so this key sounds there and its release is looked for on device 1.
  ASSERT_EQ(ports->Inject(PackMessage(0x93, 70, 90)), 1);
  ASSERT_EQ(engine->OpenInput(1), 1);
  bool throughEnded = false;
  for (const SentMessage& m : Sent())
    if (m.device == 1 && m.byReset && m.message == PackMessage(0x83, 70, 0)) throughEnded = true;
  EXPECT_TRUE(throughEnded) << "the key played through ended when its input was replaced";

  ports->ClearSent();
  engine->PreviewNoteOn(1, 50);
  engine->Shutdown();
  bool ended = false;
  // Either way of sending the note-off counts here, so byReset is not checked.
  for (const SentMessage& m : Sent())
    if (m.device == 1 && m.message == PackMessage(0x81, 50, 0)) ended = true;
  EXPECT_TRUE(ended) << "the previewed key ended at shutdown";
}

// Panic ends what thru, a preview whose key-up was lost and playback left sounding, and puts
// every channel back at rest; playback goes on.
TEST_F(EngineTest, PanicSilencesThruPreviewAndPlaybackOnEveryChannel) {
  // Ends at tick 20000, far beyond the 100 ms played below, so it is still sounding when Panic
  // comes.
  AddNote(5, 0, 20000, 72);
  ASSERT_EQ(ports->Inject(PackMessage(0x92, 64, 90)), 1);
  engine->PreviewNoteOn(1, 50);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(100);
  ports->ClearSent();
  const int withdrawn = ports->Withdrawals();
  engine->Panic();
  EXPECT_GT(ports->Withdrawals(), withdrawn) << "nothing queued sounds after the silence";
  // One note from each source: 64 on channel 2 from thru, 50 on channel 1 from the preview, 72 on
  // channel 5 from playback. The packed message holds the status in its low byte and the key in
  // the next, which the masks take apart.
  for (uint32_t off : {PackMessage(0x82, 64, 0), PackMessage(0x81, 50, 0), PackMessage(0x85, 72, 0)})
    EXPECT_EQ(ResetSentWith(off & 0xFF, (off >> 8) & 0x7F).size(), 1u) << std::hex << off;
  for (uint32_t c = 0; c < 16; ++c) {
    // Sustain pedal, all sound off, all notes off and reset all controllers; their order is not
    // checked.
    for (int controller : {64, 120, 123, 121}) {
      bool seen = false;
      for (const SentMessage& m : Sent()) seen |= m.message == PackMessage(0xB0 + c, controller, 0);
      EXPECT_TRUE(seen) << "channel " << c << " controller " << controller;
    }
    EXPECT_EQ(SentWith(0xE0 + c).size(), 1u) << c;
    // Data bytes 0 and 64 make 64 * 128 = 8192, the centre of the pitch bend range.
    EXPECT_EQ(SentWith(0xE0 + c).at(0).message, PackMessage(0xE0 + c, 0, 64));
  }
  EXPECT_EQ(engine->playing.load(), 1);
}

// Without devices nothing is sent and nothing fails; playback still runs its clock.
TEST(EngineWithoutDevices, EverythingRunsAndNothingIsSent) {
  Settings settings;
  SetDefaultSettings(settings);
  // Index 5 opens nothing on these ports, as the HasOutput and HasInput checks after Init confirm.
  settings.outputDevice = 5;
  settings.inputDevice = 5;
  CSong song(&settings);
  song.Reset();
  auto timers = std::make_unique<ManualTimerService>();
  // Taken before the move below; the engine then owns the clock and the ports, so both pointers
  // are good only while it lives.
  ManualTimerService* clock = timers.get();
  auto factory = std::make_unique<RecordingMidiPorts>(clock, 1, 1);
  RecordingMidiPorts* ports = factory.get();
  CMidiEngine engine(&settings, std::move(factory), std::move(timers));
  engine.Init(&song);
  engine.StartInput();
  EXPECT_EQ(engine.HasOutput(), 0);
  EXPECT_EQ(engine.HasInput(), 0);
  engine.SendDefaultPrograms(16);
  engine.PreviewNoteOn(0, 60);
  engine.PreviewNoteOff();
  ASSERT_EQ(engine.Play(RecordMode::kPlayOnly), 1);
  clock->Advance(Milliseconds(1000));
  // At 120 BPM and 480 ticks per quarter, 1000 ms is 960 ticks; the bound leaves room for the
  // position moving in steps.
  EXPECT_GT(engine.positionTick.load(), 900u);
  engine.Stop();
  engine.Shutdown();
  EXPECT_TRUE(ports->Sent().empty());
}
