// Loop, chase, count-in, tempo while playing and MIDI clock, on the manual clock.
#include <chrono>
#include <map>
#include <thread>

#include "engine/platform/thread_timer_service.h"
#include "engine_fixture.h"

namespace {

// Play starts the manual clock here (ManualTimerService's default start), in microseconds.
constexpr int64_t kStartUs = 1000 * 1000;
// At the new song's 120 BPM and 480 ticks per quarter.
constexpr int64_t kQuarterUs = 500 * 1000;

// The helpers reduce the record of sent messages to values a test can compare: DueTimes gives the
// times at which one exact message fell due, IndexOf its place in the sending order. Both pass
// over entries marked reset or byReset. At 120 BPM the clock covers 960 ticks a second, so
// Run(2000) is one 4/4 bar of 1920 ticks.
class TransportTest : public EngineTest {
protected:
  // Quarter notes of keys 40, 41, … from tick 0 on track 0, each an eighth long.
  void AddQuarterNotes(int count) {
    for (int i = 0; i < count; ++i) AddNote(0, i * 480, i * 480 + 240, 40 + i);
  }
  void SetLoop(int32_t start, int32_t end) {
    // The locator calls take a distance to move, not a tick, so the current value is subtracted
    // first: from an end at 7680, a wanted 5760 is passed as -1920.
    song->ChangeLocatorStart(start - song->GetLocatorStart());
    song->ChangeLocatorEnd(end - song->GetLocatorEnd());
    song->SetTransportOption(1);
  }
  // Due times of the messages sent with exactly this packed value.
  std::vector<int64_t> DueTimes(uint32_t message) const {
    std::vector<int64_t> out;
    for (const SentMessage& m : Sent())
      if (!m.reset && !m.byReset && m.message == message) out.push_back(m.dueUs);
    return out;
  }
  int IndexOf(uint32_t message, size_t from = 0) const {
    auto sent = Sent();
    for (size_t i = from; i < sent.size(); ++i)
      if (!sent[i].reset && !sent[i].byReset && sent[i].message == message) return static_cast<int>(i);
    // As a place in an order -1 would come before everything, so a test that uses the result as
    // its lower mark checks it with ASSERT_GE first.
    return -1;
  }
};

TEST_F(TransportTest, TwoBarLoopPlayedFourTimesRepeatsExactlyItsNotesFromTheLocatorTick) {
  AddQuarterNotes(16);                // bars 1-4
  AddNote(0, 1000, 2400, 90, 66);     // sounds across the loop start
  AddNote(0, 5000, 6500, 91);         // sounds across the loop end
  SetLoop(1920, 5760);                // bars 2 and 3
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  // The loop is 3840 ticks or 4000 ms long. Stopping 10 ms before the fourth pass ends leaves
  // three jumps behind, and loopPasses counts jumps.
  Run(2000 + 4 * 4000 - 10);          // bar 1, then four passes of the loop
  EXPECT_EQ(engine->loopPasses.load(), 3);

  for (int i = 0; i < 16; ++i) {
    // Keys 40-43 lie in bar 1 and play once, keys 44-51 lie in the loop and play on all four
    // passes, and key 52 at tick 5760 sits on the loop end, which belongs to the next pass.
    const size_t expected = i < 4 ? 1 : i < 12 ? 4 : 0;
    EXPECT_EQ(DueTimes(PackMessage(0x90, 40 + i, 100)).size(), expected) << "note " << i;
  }
  // Each pass starts on the locator tick: the jump's clock time is the loop end's, to the
  // microsecond, and the loop start's note is due right then.
  const std::vector<int64_t> passStarts = {kStartUs + 4 * kQuarterUs, kStartUs + 12 * kQuarterUs,
                                           kStartUs + 20 * kQuarterUs, kStartUs + 28 * kQuarterUs};
  EXPECT_EQ(DueTimes(PackMessage(0x90, 44, 100)), passStarts);
  const std::vector<int64_t> jumps(passStarts.begin() + 1, passStarts.end());
  // Key 91 would run to tick 6500, but its note-off is due at each jump. The fourth pass is cut
  // off before its end, so three are expected.
  EXPECT_EQ(DueTimes(PackMessage(0x80, 91, 0)), jumps) << "the note over the loop end is ended there";
  EXPECT_EQ(DueTimes(PackMessage(0x90, 90, 66)).size(), 4u) << "struck once by playing, then on every jump";
  for (int64_t jump : jumps) {
    const auto chased = DueTimes(PackMessage(0x90, 90, 66));
    EXPECT_NE(std::find(chased.begin(), chased.end(), jump), chased.end()) << "held note struck at " << jump;
  }
  // Nothing sounds on at a jump: every key struck before it has been ended by then.
  for (int64_t jump : jumps) {
    std::map<int, int> sounding;
    for (const SentMessage& m : Sent()) {
      if (m.reset || m.byReset || m.dueUs < 0) continue;
      const uint32_t kind = MessageKind(m.message);
      // A strike due exactly at the jump belongs to the new pass and is left out, while a note-off
      // due at that moment still ends the old one. Hence `<` here and `<=` below.
      if (kind == 0x90 && m.dueUs < jump) ++sounding[static_cast<int>(MessageData1(m.message))];
      if (kind == 0x80 && m.dueUs <= jump) --sounding[static_cast<int>(MessageData1(m.message))];
    }
    for (auto [key, count] : sounding) EXPECT_EQ(count, 0) << "key " << key << " at the jump " << jump;
  }
}

TEST_F(TransportTest, LoopOffRunsOnAndAStartPastTheLoopEndNeverLoops) {
  AddQuarterNotes(16);
  SetLoop(1920, 5760);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  // The jump falls at 6000 ms, which leaves the song 1000 ms into the second pass, at tick 2880,
  // when the loop is switched off.
  Run(7000);  // one jump
  ASSERT_EQ(engine->loopPasses.load(), 1);
  song->SetTransportOption(0);
  Run(5000);
  EXPECT_EQ(engine->loopPasses.load(), 1);
  EXPECT_EQ(DueTimes(PackMessage(0x90, 52, 100)), std::vector<int64_t>{kStartUs + 20 * kQuarterUs})
      << "the bar after the loop is reached once the switch is off";
  engine->Stop();

  song->SetTransportOption(1);
  // Key 53 was already played in the first run, at 10500 ms, so without clearing the record it
  // would be counted twice below.
  ports->ClearSent();
  engine->SetPosition(6000);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(1500);
  // The first run left this count at 1, so it also has to start again for the new one.
  EXPECT_EQ(engine->loopPasses.load(), 0);
  EXPECT_EQ(DueTimes(PackMessage(0x90, 53, 100)).size(), 1u);
  EXPECT_GT(engine->positionTick.load(), 6000u);
}

TEST_F(TransportTest, MetronomeClicksTheLoopStartOnEveryPass) {
  SetLoop(1920, 5760);
  song->SetMetronomeOn(1);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  // Three passes of two bars give six bar clicks. The bar line at tick 5760 must not add one of
  // its own, since the clock is back at 1920 by then.
  Run(2000 + 3 * 4000 - 10);
  // Bars 2 and 3 on each of the three passes (bar 1 at the start gets none).
  EXPECT_EQ(DueTimes(PackMessage(0x99, 40, 110)).size(), 6u);
}

TEST_F(TransportTest, RecordingWhileLoopingKeepsEveryPassInTheTake) {
  SetLoop(1920, 5760);
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  Run(3000);  // pass 1, at tick 2880
  ports->Inject(PackMessage(0x90, 60, 90));
  Run(100);
  ports->Inject(PackMessage(0x80, 60, 0));
  Run(3900);  // pass 2, at tick 2880 again
  ports->Inject(PackMessage(0x90, 62, 90));
  Run(100);
  ports->Inject(PackMessage(0x80, 62, 0));
  // 9500 ms have now passed, 3500 ms of them in pass 2, so the key goes down at tick 1920 + 3360 =
  // 5280. It is released 200 ms after the jump, when the clock is back near the loop start.
  Run(2400);  // near the end of pass 2 a key held over the jump
  ports->Inject(PackMessage(0x90, 64, 90));
  Run(700);
  ports->Inject(PackMessage(0x80, 64, 0));
  engine->Stop();
  std::map<int, const CObjectEventNote*> notes;
  // The notes are looked up by key, which works because each key is played once. The pointers lead
  // into the song and hold as long as its events are left alone.
  for (CSequence* s = song->GetLists()->sequenceHead; s; s = s->next)
    for (CObjectEvent* e = s->firstEvent; e; e = e->next)
      if (e->GetStatus() == kStatusNote) notes[static_cast<CObjectEventNote*>(e)->note] = static_cast<CObjectEventNote*>(e);
  ASSERT_EQ(notes.size(), 3u);
  for (int key : {60, 62}) {
    // Twelve ticks of tolerance are 12.5 ms at this tempo.
    EXPECT_NEAR(notes[key]->tick, 2880, 12) << key;
    EXPECT_NEAR(notes[key]->endTick, 2976, 12) << key;
  }
  EXPECT_NEAR(notes[64]->tick, 5280, 12);
  EXPECT_EQ(notes[64]->endTick, 5760) << "held to the loop end";
}

TEST_F(TransportTest, JumpWhilePlayingSendsTheStateInForceThereAfterTheMixerOnly) {
  const int track = 3;
  AddController(track, 0, 0, 2);    // bank select MSB
  AddController(track, 0, 32, 1);   // bank select LSB
  AddProgram(track, 0, 10);
  AddController(track, 0, 7, 100);
  AddController(track, 960, 7, 80);  // the later value is the one in force
  AddController(track, 500, 64, 127);
  CObjectEventPitchBend* bend = song->AddPitchBend(SequenceOn(track));
  bend->tick = 700;
  bend->lsb = 5;
  bend->msb = 80;
  AddNote(track, 480, 4000, 50, 77);
  AddController(track, 3000, 10, 30);  // after the target: not sent
  // This halves the volume sent: the stored 80 goes out as 40, and the earlier 100 would have gone
  // out as 50, the value looked for further down.
  song->ChangeTrackVolume(track, -50);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(100);
  // Drops what Play sent at tick 0, so that the first match for each message is the one sent by
  // the jump.
  ports->ClearSent();
  engine->SetPosition(2000);
  Run(10);

  // The order is by kind and not by tick: the volume of tick 960 goes before the pedal of tick
  // 500. The bank has to precede the program, because a program change selects from the bank in
  // force, and the held note comes last so that it sounds with everything already set.
  const uint32_t expectedOrder[] = {PackMessage(0xB3, 0, 2),   PackMessage(0xB3, 32, 1),  PackMessage(0xC3, 10),
                                    PackMessage(0xB3, 7, 40),  PackMessage(0xB3, 64, 127), PackMessage(0xE3, 5, 80),
                                    PackMessage(0x93, 50, 77)};
  int previous = IndexOf(PackMessage(0xB3, 121, 0));
  ASSERT_GE(previous, 0) << "controllers reset first";
  for (uint32_t message : expectedOrder) {
    const int index = IndexOf(message);
    EXPECT_GT(index, previous) << std::hex << message;
    EXPECT_EQ(DueTimes(message).size(), 1u) << std::hex << message;
    previous = index;
  }
  EXPECT_TRUE(DueTimes(PackMessage(0xB3, 7, 50)).empty()) << "no burst of the values passed over";
  EXPECT_TRUE(DueTimes(PackMessage(0xB3, 10, 30)).empty()) << "nor one that comes later";
  // From tick 2000 to the note's end at 4000 takes about 2083 ms, so this run just passes it.
  Run(2100);
  EXPECT_EQ(DueTimes(PackMessage(0x83, 50, 0)).size(), 1u) << "the chased note ends where it ends";
}

TEST_F(TransportTest, CountInOfOneBarAtThreeFourThenTheTakeCountsFromItsStart) {
  // The bytes follow the MIDI time signature event, with the denominator as a power of two: 3 over
  // 2^2 is 3/4. A bar is then three quarters, or 1500 ms.
  const uint8_t threeFour[4] = {3, 2, 24, 8};
  song->SetTimeSignature(0, threeFour);
  AddNote(0, 480, 720, 60);
  AddNote(0, 0, 960, 70);  // held across the take's start
  engine->GetTransportOptions().countInBars = 1;
  engine->SetPosition(480);
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  Run(1490);
  EXPECT_EQ(engine->countingIn.load(), 1);
  // The position stands still during the count-in, and 1490 ms is 10 ms before its end.
  EXPECT_EQ(engine->positionTick.load(), 480u);
  EXPECT_EQ(DueTimes(PackMessage(0x99, 40, 110)), std::vector<int64_t>{kStartUs}) << "bar click first";
  EXPECT_EQ(DueTimes(PackMessage(0x99, 37, 100)), (std::vector<int64_t>{kStartUs + kQuarterUs, kStartUs + 2 * kQuarterUs}));
  EXPECT_TRUE(SentWith(0x90, 60).empty()) << "the song waits for the count-in";
  EXPECT_TRUE(SentWith(0x90, 70).empty()) << "and so does the held note";
  Run(20);
  EXPECT_EQ(engine->countingIn.load(), 0);
  EXPECT_EQ(DueTimes(PackMessage(0x90, 60, 100)), std::vector<int64_t>{kStartUs + 3 * kQuarterUs});
  EXPECT_EQ(DueTimes(PackMessage(0x90, 70, 100)), std::vector<int64_t>{kStartUs + 3 * kQuarterUs});
  // The clock is now at 1750 ms, 250 ms after the take began, which is 240 ticks past its start at
  // 480.
  Run(240);  // a quarter note's half into the take
  ports->Inject(PackMessage(0x90, 64, 90));
  Run(50);
  ports->Inject(PackMessage(0x80, 64, 0));
  engine->Stop();
  CSequence* take = song->GetLists()->sequenceTail;
  ASSERT_NE(take, nullptr);
  ASSERT_NE(take->firstEvent, nullptr);
  EXPECT_NEAR(take->firstEvent->tick, 480 + 240, 12);
}

TEST_F(TransportTest, TempoChangeWhilePlayingMovesLaterNotesOnlyWithoutSkipOrRepeat) {
  AddQuarterNotes(8);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  // This stops at tick 1200, with keys 40-42 sent and key 43 at tick 1440 still to come, so the
  // change falls between two notes.
  Run(1250);
  const uint32_t tickBefore = engine->positionTick.load();
  song->SetTempo(static_cast<int>(tickBefore), 60);
  engine->FollowTempoChange();
  Run(10);
  // The subtraction is unsigned, so a step backwards would wrap to a huge value and fail here too.
  EXPECT_LE(engine->positionTick.load() - tickBefore, 20u) << "no jump";
  Run(6000);
  std::vector<int64_t> starts;
  for (int i = 0; i < 8; ++i) {
    auto on = DueTimes(PackMessage(0x90, 40 + i, 100));
    ASSERT_EQ(on.size(), 1u) << "note " << i;
    EXPECT_EQ(DueTimes(PackMessage(0x80, 40 + i, 0)).size(), 1u) << "note " << i << " ended";
    starts.push_back(on[0]);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(starts[i], kStartUs + i * kQuarterUs) << "sent before the change";
  // This gap contains both tempos: 240 ticks at 120 BPM take 250 ms and the other 240 at 60 BPM
  // take 500 ms, about 750 ms in all.
  EXPECT_GT(starts[3] - starts[2], kQuarterUs);
  // A quarter now lasts 1,000,000 microseconds. The 2 allowed cover rounding of the due times.
  for (int i = 4; i < 8; ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 2 * kQuarterUs, 2) << "at 60 BPM";
}

TEST_F(TransportTest, MidiClockPulses24PerQuarterAcrossATempoChangeAndFollowsJumps) {
  engine->GetTransportOptions().midiClockOut = 1;
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(500);
  // The change is entered at tick 480, ahead of the place where it applies, so the pulses of the
  // second quarter must keep the old spacing.
  song->SetTempo(960, 60);  // from the third quarter on
  engine->FollowTempoChange();
  Run(2490);  // up to two quarters at 60 BPM
  const int start = IndexOf(PackMessage(0xFA, 0));
  ASSERT_GE(start, 0);
  EXPECT_LT(start, IndexOf(PackMessage(0xF8, 0)));
  const auto pulses = DueTimes(PackMessage(0xF8, 0));
  // The first two quarters hold 48 pulses. At 60 BPM they come every 41.67 ms, so the remaining
  // 1990 ms hold another 48, and the next would be due 10 ms later.
  ASSERT_EQ(pulses.size(), 48u + 48u);
  for (size_t k = 0; k < pulses.size(); ++k) {
    const double expected = k < 48 ? kStartUs + k * kQuarterUs / 24.0 : kStartUs + 2 * kQuarterUs + (k - 48) * kQuarterUs / 12.0;
    EXPECT_NEAR(static_cast<double>(pulses[k]), expected, 1.0) << "pulse " << k;
  }

  ports->ClearSent();
  engine->SetPosition(1920);
  Run(10);
  const int stop = IndexOf(PackMessage(0xFC, 0));
  // Song position counts sixteenths of 120 ticks, so tick 1920 is 16. A receiver takes a new
  // position while stopped and Continue resumes from there, whereas Start would go back to the
  // top; hence stop, position, continue, and only then pulses.
  const int position = IndexOf(PackMessage(0xF2, 16, 0));  // sixteenth notes
  const int resume = IndexOf(PackMessage(0xFB, 0));
  ASSERT_GE(stop, 0);
  EXPECT_GT(position, stop);
  EXPECT_GT(resume, position);
  EXPECT_GT(IndexOf(PackMessage(0xF8, 0)), resume);
  engine->Stop();
  EXPECT_EQ(DueTimes(PackMessage(0xFC, 0)).size(), 2u) << "stop once more at the end";
}

// On the real timer thread: tempo edits, jumps and loop passes while playing leave no note
// hanging (run under ThreadSanitizer with the engine tests).
TEST(TransportOnTimerThread, TempoEditsJumpsAndLoopsWhilePlayingLeaveNoNoteSounding) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.outputDevice = 0;
  CSong song(&settings);
  song.Reset();
  SequenceHeader h;
  h.endTick = 1920;
  CSequence* s = song.AddSequence(h);
  for (int i = 0; i < 20; ++i) {
    CObjectEventNote* n = song.AddNote(s);
    n->tick = i * 48;
    n->endTick = i * 48 + 40 + (i % 4) * 200;  // some sound across the loop end
    n->note = 40 + i;
  }
  song.ChangeLocatorEnd(960 - song.GetLocatorEnd());
  song.SetTransportOption(1);
  auto factory = std::make_unique<RecordingMidiPorts>();
  // Ownership moves into the engine below. This pointer stays usable for reading the record
  // because the engine lives to the end of the test.
  RecordingMidiPorts* ports = factory.get();
  CMidiEngine engine(&settings, std::move(factory), std::make_unique<ThreadTimerService>(ThreadTimerService::Priority::Normal));
  engine.Init(&song);
  engine.GetTransportOptions().midiClockOut = 1;
  ASSERT_EQ(engine.Play(RecordMode::kPlayOnly), 1);
  for (int step = 0; step < 60; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The tempo wanders between 100 and 239 BPM, so successive edits mostly differ and keep moving
    // the due times of notes already sounding.
    song.SetTempo(0, 100 + (step * 37) % 140);
    engine.FollowTempoChange();
    if (step == 10 || step == 25) engine.SetPosition(200);
  }
  engine.Stop();
  engine.Shutdown();
  // Even at 100 BPM the 760 ticks from the last SetPosition to the loop end take 950 ms, and 34
  // more steps of at least 30 ms follow it, so one pass is certain to fit.
  EXPECT_GE(engine.loopPasses.load(), 1);
  std::map<uint32_t, int> sounding;
  int struck = 0;
  for (const SentMessage& m : ports->Sent()) {
    if (m.reset) continue;
    const uint32_t kind = MessageKind(m.message);
    const uint32_t key = MessageData1(m.message);
    // A note-on with velocity 0 is a note-off in MIDI, so it goes to the branch below.
    if (kind == 0x90 && MessageData2(m.message) != 0) {
      ++sounding[key];
      ++struck;
    } else if (kind == 0x80 || kind == 0x90) {
      sounding[key] = 0;  // one note-off ends every strike of the key
    }
  }
  // The sequence holds 20 notes, so more strikes than that means some were played again.
  EXPECT_GT(struck, 20);
  for (auto [key, count] : sounding) EXPECT_EQ(count, 0) << "key " << key;
}

}  // namespace
