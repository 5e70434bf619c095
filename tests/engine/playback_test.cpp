#include <thread>

#include "engine/platform/thread_timer_service.h"
#include "engine_fixture.h"

namespace {

// Where Play started the manual clock (ManualTimerService's default start).
constexpr uint32_t kStart = 1000;

int IndexOf(const std::vector<SentMessage>& sent, uint32_t message) {
  for (size_t i = 0; i < sent.size(); ++i)
    if (!sent[i].reset && sent[i].message == message) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(PlayEntryOrder, EqualTimesPutProgramsThenControllersThenNoteOffsFirst) {
  struct Case { PlayEntry a, b; bool aFirst; };
  const Case cases[] = {
      {{5, 0x00C0}, {5, 0x07B0}, true},    // program before controller
      {{5, 0x07B0}, {5, 0x403C80}, true},  // controller before note off
      {{5, 0x3C80}, {5, 0x643C90}, true},  // note off before note on
      {{5, 0x643C90}, {5, 0x3C80}, false},
      {{4, 0x643C90}, {5, 0x00C0}, true},  // earlier time wins over kind
      {{5, 0x00E0}, {5, 0x00C1}, false},   // pitch bend after a program change on another channel
      {{5, 0x0100F0}, {5, 0x00C0}, true},  // system exclusive (a reset) before a program
      {{5, 0x3C80}, {5, 0x0000F0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComparePlayEntries(c.a, c.b), c.aFirst) << std::hex << c.a.message << " vs " << c.b.message;
    if (c.aFirst) {
      EXPECT_FALSE(ComparePlayEntries(c.b, c.a));
    }
  }
}

TEST(PlayListSeek, BisectionFindsTheFirstOfEqualTimesLikeTheLinearScan) {
  for (int32_t size : {0, 1, 5, 9, 10, 11, 200}) {
    PlayList list;
    for (int32_t i = 0; i < size; ++i) list.Append(static_cast<uint32_t>(i / 3) * 10, 0x90);
    for (uint32_t t = 0; t <= static_cast<uint32_t>(size / 3) * 10 + 20; t += 5) {
      int32_t expected = 0;
      while (expected < list.count && list.entries[expected].timeUs < t) ++expected;
      EXPECT_EQ(list.FirstIndexAt(t), expected) << "size " << size << " time " << t;
    }
  }
}

TEST_F(EngineTest, StartResetsControllersAndProgramsOnAllChannelsThenPlaysTheFirstNote) {
  AddNote(0, 0, 240, 60);
  ports->ClearSent();
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 32u) << "nothing but the start sequence before the first tick";
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(sent[2 * i].message, PackMessage(0xB0 + i, 121, 0));
    EXPECT_EQ(sent[2 * i + 1].message, PackMessage(0xC0 + i, DefaultPrograms[i]));
  }
  Run(10);
  sent = Sent();
  int noteOn = IndexOf(sent, PackMessage(0x90, 60, 100));
  ASSERT_GE(noteOn, 32);
  // The first tick runs at the start: the note is on the song's time, which the later ones count
  // from, so its length (240 ticks at 120 BPM) is kept.
  EXPECT_EQ(sent[noteOn].timeMs, kStart);
  Run(250);
  sent = Sent();
  int noteOff = IndexOf(sent, PackMessage(0x80, 60, 0));
  ASSERT_GT(noteOff, noteOn);
  EXPECT_EQ(sent[noteOff].timeMs - sent[noteOn].timeMs, 250u);
  EXPECT_EQ(engine->playing.load(), 1);
}

TEST_F(EngineTest, SameTimeOrderingOnOneTrack) {
  // The first note ends exactly where the next one of the same key starts; a program and a
  // controller share tick 960, added controller first.
  AddNote(0, 0, 480, 64);
  AddNote(0, 480, 960, 64);
  AddController(0, 960, 1, 99);
  AddProgram(0, 960, 17);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(1100);
  auto sent = Sent();
  int firstOff = IndexOf(sent, PackMessage(0x80, 64, 0));
  int ons[2] = {-1, -1};
  for (int i = 0, n = 0; i < static_cast<int>(sent.size()) && n < 2; ++i)
    if (sent[i].message == PackMessage(0x90, 64, 100)) ons[n++] = i;
  ASSERT_GE(ons[1], 0);
  EXPECT_LT(firstOff, ons[1]) << "the note-off goes out before the next note-on";
  EXPECT_GT(firstOff, ons[0]);
  int program = IndexOf(sent, PackMessage(0xC0, 17));
  int controller = IndexOf(sent, PackMessage(0xB0, 1, 99));
  ASSERT_GE(program, 0);
  EXPECT_LT(program, controller);
}

TEST_F(EngineTest, StartingInsideAChordSendsEveryNoteAtTheStartAndStrikesTheNoteHeldAcrossIt) {
  AddNote(1, 480, 2000, 50, 77);
  AddNote(1, 0, 960, 40);  // ends right at the start: not struck
  for (int key : {60, 64, 67}) AddNote(1, 960, 1440, key);
  engine->SetPosition(960);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  auto held = SentWith(0x91, 50);
  ASSERT_EQ(held.size(), 1u) << "struck at the start, before the first tick";
  EXPECT_EQ(MessageData2(held[0].message), 77u) << "with its own velocity";
  Run(10);
  for (int key : {60, 64, 67}) EXPECT_EQ(SentWith(0x91, key).size(), 1u) << key;
  EXPECT_TRUE(SentWith(0x91, 40).empty());
  EXPECT_EQ(SentWith(0x91, 50).size(), 1u);
  Run(1200);
  EXPECT_EQ(SentWith(0x81, 50).size(), 1u) << "and ended where it ends";
}

TEST_F(EngineTest, MutedTrackSendsVolumeAndPanButNoNotesAndAllNotesOffOncePerMute) {
  AddNote(2, 0, 100, 60);
  AddNote(3, 0, 2000, 61);
  song->ToggleTrackMute(2);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(50);  // five ticks
  EXPECT_TRUE(SentWith(0x92, 60).empty());
  EXPECT_TRUE(SentWith(0x82, 60).empty());
  EXPECT_EQ(SentWith(0xB2, 7).size(), 1u);
  EXPECT_EQ(SentWith(0xB2, 10).size(), 1u);
  EXPECT_EQ(SentWith(0xB2, 123).size(), 1u) << "muted at the start: silenced once";
  EXPECT_TRUE(SentWith(0xB3, 123).empty()) << "unmuted tracks are left alone";
  song->ToggleTrackMute(3);  // muted while its note sounds
  Run(50);
  EXPECT_EQ(SentWith(0xB3, 123).size(), 1u);
  song->ToggleTrackMute(3);
  Run(20);
  song->ToggleTrackMute(3);  // muted again: silenced again, once
  Run(50);
  EXPECT_EQ(SentWith(0xB3, 123).size(), 2u);
  EXPECT_EQ(SentWith(0xB2, 123).size(), 1u);
}

TEST_F(EngineTest, SoloPlaysTheSoloedTracksAndSilencesTheOthersAtOnceLikeMute) {
  AddNote(1, 0, 4000, 61);
  AddNote(2, 0, 4000, 62);
  AddNote(3, 0, 4000, 63);
  song->ToggleTrackSolo(1);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(50);
  EXPECT_EQ(SentWith(0x91, 61).size(), 1u) << "the soloed track plays";
  EXPECT_TRUE(SentWith(0x92, 62).empty());
  EXPECT_TRUE(SentWith(0x93, 63).empty());
  EXPECT_EQ(SentWith(0xB2, 123).size(), 1u) << "left out at the start: silenced once";
  EXPECT_TRUE(SentWith(0xB1, 123).empty());
  // A second solo while the first sounds: both play, the rest stay silenced without repeats.
  song->ToggleTrackSolo(2);
  Run(50);
  EXPECT_TRUE(SentWith(0xB1, 123).empty());
  EXPECT_EQ(SentWith(0xB3, 123).size(), 1u);
  // The first solo off while its note sounds: its notes end at once, as a mute ends them.
  song->ToggleTrackSolo(1);
  Run(20);
  EXPECT_EQ(SentWith(0xB1, 123).size(), 1u);
  EXPECT_EQ(song->GetTrackMute(1) + song->GetTrackMute(2) + song->GetTrackMute(3), 0) << "mutes untouched";
  // The last solo off: nothing is silenced any more.
  song->ToggleTrackSolo(2);
  Run(20);
  EXPECT_EQ(SentWith(0xB2, 123).size(), 1u);
  EXPECT_EQ(SentWith(0xB3, 123).size(), 1u);
}

TEST_F(EngineTest, MixerScalesVolumeAndReplacesPanWhenItsBalanceIsOn) {
  struct Case { int songVolume, mixerDelta, expected; };
  const Case cases[] = {{100, 27, 127}, {100, -50, 50}, {80, -50, 40}, {127, 0, 127}, {100, -100, 0}};
  int track = 0;
  for (const Case& c : cases) {
    song->SetTrackController(7, track, 0, c.songVolume);
    song->ChangeTrackVolume(track, c.mixerDelta);
    song->GetChannelOutput(track)->volumeChanged = 0;
    ++track;
  }
  song->SetTrackController(10, 7, 0, 20);
  song->ToggleTrackBalanceOn(7);
  song->ChangeTrackBalance(7, 30);  // 93
  song->GetChannelOutput(7)->balanceChanged = 0;
  song->SetTrackController(10, 8, 0, 20);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(10);
  for (int t = 0; t < track; ++t) {
    auto volume = SentWith(0xB0 + t, 7);
    ASSERT_EQ(volume.size(), 1u) << t;
    EXPECT_EQ(MessageData2(volume[0].message), static_cast<uint32_t>(cases[t].expected)) << t;
  }
  EXPECT_EQ(MessageData2(SentWith(0xB7, 10).at(0).message), 93u);
  EXPECT_EQ(MessageData2(SentWith(0xB8, 10).at(0).message), 20u);
  EXPECT_EQ(song->GetChannelOutput(7)->lastPan.load(), 20) << "the song's own pan is remembered";

  // A mixer move while playing resends from the last song value at the next tick.
  song->ChangeTrackVolume(1, 27);  // 50 -> 77 over a song volume of 100
  Run(10);
  auto volume = SentWith(0xB1, 7);
  ASSERT_EQ(volume.size(), 2u);
  EXPECT_EQ(MessageData2(volume[1].message), 77u);
  EXPECT_EQ(song->GetChannelOutput(1)->volumeChanged.load(), 0);
}

TEST_F(EngineTest, PassingTheSongEndStopsAndSilencesEveryChannel) {
  AddNote(0, 0, 5000, 60);  // still sounding at the end
  song->SetSongEnd(480);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(600);
  EXPECT_EQ(engine->playing.load(), 0);
  EXPECT_EQ(engine->stopped.load(), 1);
  EXPECT_EQ(clock->ActiveTimers(), 0);
  EXPECT_EQ(clock->HeldPeriods(), 0);
  EXPECT_GT(engine->positionTick.load(), 480u);
  for (uint32_t c = 0; c < 16; ++c) {
    EXPECT_EQ(SentWith(0xB0 + c, 120).size(), 1u) << c;
    EXPECT_GE(SentWith(0xB0 + c, 123).size(), 1u) << c;
  }
  EXPECT_EQ(ResetCount(), 1);
  // The port's reset ends the held note with its own note-off.
  EXPECT_EQ(ResetSentWith(0x80, 60).size(), 1u);
  size_t before = Sent().size();
  Run(200);
  EXPECT_EQ(Sent().size(), before) << "no timer runs after the stop";
}

TEST_F(EngineTest, PlayWhilePlayingIsRefusedAndChangesNothing) {
  AddNote(0, 0, 100, 60);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(30);
  size_t before = Sent().size();
  uint32_t position = engine->positionMs.load();
  EXPECT_EQ(engine->Play(RecordMode::kRecord), 0);
  EXPECT_EQ(Sent().size(), before);
  EXPECT_EQ(engine->recording.load(), 0);
  EXPECT_EQ(engine->positionMs.load(), position);
  EXPECT_EQ(clock->ActiveTimers(), 2);
}

TEST_F(EngineTest, PlayFromBeyondTheEndStartsThenStopsAtTheFirstPositionTick) {
  song->SetSongEnd(480);
  engine->SetPosition(960);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  EXPECT_EQ(engine->playing.load(), 1);
  Run(10);
  EXPECT_EQ(engine->playing.load(), 0);
  EXPECT_EQ(clock->ActiveTimers(), 0);
}

TEST_F(EngineTest, TimerFailuresAbandonTheStartOrStopPlayback) {
  song->SetMetronomeOn(1);
  settings.metronomeWhileRecording = 0;
  for (int failing : {1, 2}) {  // the playback timer, then the position timer
    clock->FailStartNumber(failing);
    EXPECT_EQ(engine->Play(RecordMode::kRecord), 0) << failing;
    EXPECT_EQ(engine->playing.load(), 0);
    EXPECT_EQ(engine->recording.load(), 0);
    EXPECT_EQ(engine->stopped.load(), 1);
    EXPECT_EQ(clock->ActiveTimers(), 0);
    EXPECT_EQ(clock->HeldPeriods(), 0);
    EXPECT_EQ(song->GetMetronomeOn(), 1) << "the switch is given back";
  }
  // A failed re-arm stops playback as the user would.
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(10);
  clock->FailStartNumber(1);
  Run(10);
  EXPECT_EQ(engine->playing.load(), 0);
  EXPECT_EQ(clock->ActiveTimers(), 0);
  EXPECT_EQ(clock->HeldPeriods(), 0);
}

TEST_F(EngineTest, TempoChangesTakeEffectAtTheirTicks) {
  song->SetTempo(1920, 60);  // 120 BPM until 2000 ms, then 60 BPM
  AddNote(0, 480, 490, 61);   // 500 ms
  AddNote(0, 1920, 1930, 62); // 2000 ms
  AddNote(0, 2400, 2410, 63); // 3000 ms
  AddNote(0, 7, 20, 64);      // 7.291 ms
  AddNote(0, 2401, 2420, 65); // 3002.083 ms
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(3100);
  const struct { int key; uint32_t ms; int64_t us; } due[] = {
      {61, 500, 500000}, {62, 2000, 2000000}, {63, 3000, 3000000}, {64, 7, 7291}, {65, 3002, 3002083}};
  for (auto [key, ms, us] : due) {
    auto on = SentWith(0x90, key);
    ASSERT_EQ(on.size(), 1u) << key;
    // Sent by the first tick whose clock has reached the entry: at most one tick late...
    EXPECT_GE(on[0].timeMs, kStart + ms) << key;
    EXPECT_LT(on[0].timeMs, kStart + ms + 10) << key;
    // ...and handed over with the exact clock time it fell due at.
    EXPECT_EQ(on[0].dueUs, static_cast<int64_t>(kStart) * 1000 + us) << key;
  }
  EXPECT_EQ(engine->tempo.load(), 60);
}

TEST_F(EngineTest, TempoEditsWhilePlayingLeaveTheRunningClockOnTheMapItStartedWith) {
  song->SetTempo(1920, 60);  // 120 BPM until 2000 ms, then 60 BPM
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(1000);
  // The tempo editor deletes the change while the song plays: its event is freed at once.
  song->SetTempo(1920, 60);  // selects it as the only one
  ASSERT_EQ(song->DeleteSelectedTempos(), 1);
  Run(2000);  // 3000 ms: 1920 ticks at 120, then 1000 ms at 60 = 480 ticks
  EXPECT_NEAR(static_cast<int>(engine->positionTick.load()), 2400, 12);
  EXPECT_EQ(engine->tempo.load(), 60);
  engine->Stop();
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);  // a new start takes the edited map
  Run(1000);
  EXPECT_EQ(engine->tempo.load(), song->GetTempoAt(static_cast<int>(engine->positionTick.load())));
}

TEST_F(EngineTest, PositionJumpWhilePlayingReseeksAndSilencesInsteadOfBurstingOrFallingSilent) {
  for (int i = 0; i < 20; ++i) AddNote(0, i * 480, i * 480 + 400, 40 + i);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(100);  // note 40 sounds
  ports->ClearSent();
  engine->SetPosition(4800);  // note 50
  Run(10);
  auto sent = Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(sent[0].reset) << "the jump first ends what was sounding";
  EXPECT_GE(ports->Withdrawals(), 1) << "and drops what the port still holds";
  EXPECT_EQ(ResetSentWith(0x80, 40).size(), 1u);
  for (int key = 41; key < 50; ++key) EXPECT_TRUE(SentWith(0x90, key).empty()) << "no burst of skipped note " << key;
  EXPECT_EQ(SentWith(0x90, 50).size(), 1u);
  EXPECT_NEAR(static_cast<int>(engine->positionTick.load()), 4800, 20);

  // Back to an earlier bar: playback resumes there at once instead of waiting for the old cursor.
  Run(600);  // notes 50 and 51
  ports->ClearSent();
  engine->SetPosition(960);  // note 42
  Run(10);
  EXPECT_TRUE(Sent().at(0).reset);
  EXPECT_EQ(SentWith(0x90, 42).size(), 1u);
  Run(500);
  EXPECT_EQ(SentWith(0x90, 43).size(), 1u);
  EXPECT_TRUE(SentWith(0x90, 52).empty());
}

TEST_F(EngineTest, StopEndsAHeldNoteAndLeavesThePosition) {
  AddNote(3, 0, 20000, 70);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(1000);
  engine->Stop();
  EXPECT_EQ(SentWith(0x93, 70).size(), 1u);
  EXPECT_EQ(ResetSentWith(0x83, 70).size(), 1u) << "the held note gets its own note-off";
  EXPECT_NEAR(static_cast<int>(engine->positionTick.load()), 960, 20);
  EXPECT_EQ(song->GetNoteActivity(3)->bands[1][0].load(), 0) << "activity cleared";
  engine->Stop();  // a second stop only sets stopped
  EXPECT_EQ(ResetCount(), 1);
}

// On the real timer thread: the interface stops while a playback tick is busy sending.
TEST(EngineOnTimerThread, StopDuringARunningTickEndsPlaybackForGood) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.outputDevice = 0;
  CSong song(&settings);
  song.Reset();
  SequenceHeader h;
  h.endTick = 1920;
  CSequence* s = song.AddSequence(h);
  for (int i = 0; i < 40; ++i) {
    CObjectEventNote* n = song.AddNote(s);
    n->tick = i * 10;
    n->endTick = 5000;
    n->note = 30 + i;
  }
  auto factory = std::make_unique<RecordingMidiPorts>();
  RecordingMidiPorts* ports = factory.get();
  std::atomic<bool> inTick{false};
  ports->SetSendHook([&](uint32_t m) {
    if (m == PackMessage(0x90, 31, 100)) {  // the second tick: hold it up while the stop comes in
      inTick = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  CMidiEngine engine(&settings, std::move(factory), std::make_unique<ThreadTimerService>(ThreadTimerService::Priority::Normal));
  engine.Init(&song);
  ASSERT_EQ(engine.Play(RecordMode::kPlayOnly), 1);
  for (int i = 0; i < 2000 && !inTick.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(inTick.load());
  engine.Stop();
  EXPECT_EQ(engine.playing.load(), 0);
  auto sent = ports->Sent();
  auto marker = std::find_if(sent.begin(), sent.end(), [](const SentMessage& m) { return m.reset; });
  ASSERT_NE(marker, sent.end());
  EXPECT_TRUE(std::none_of(marker, sent.end(), [](const SentMessage& m) { return !m.byReset && !m.reset; }))
      << "nothing from the tick after the output was reset";
  // Every note that went out was ended by the reset.
  int ons = 0, offs = 0;
  for (const SentMessage& m : sent) {
    if (!m.byReset && MessageKind(m.message) == 0x90) ++ons;
    if (m.byReset && MessageKind(m.message) == 0x80) ++offs;
  }
  EXPECT_GE(ons, 2);
  EXPECT_EQ(ons, offs);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(ports->Sent().size(), sent.size()) << "no tick ran after the stop";
  engine.Shutdown();
}

TEST(PlayListSort, ScrambledEntriesComeOutInTimeAndKindOrder) {
  PlayList list;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  const uint32_t kinds[] = {0x80, 0x90, 0xB0, 0xC0, 0xE0};
  int added[256] = {};
  for (int i = 0; i < 5000; ++i) {
    uint32_t time = (next() >> 8) % 300;
    uint32_t kind = kinds[(next() >> 8) % 5];
    ++added[kind];
    list.Append(time, kind | (static_cast<uint32_t>(i % 128) << 8));
  }
  list.Sort();
  ASSERT_EQ(list.count, 5000);
  for (int32_t i = 1; i < list.count; ++i)
    ASSERT_FALSE(ComparePlayEntries(list.entries[i], list.entries[i - 1])) << "out of order at " << i;
  int perKind[256] = {};
  for (int32_t i = 0; i < list.count; ++i) ++perKind[list.entries[i].message & 0xF0];
  for (uint32_t kind : kinds) EXPECT_EQ(perKind[kind], added[kind]) << std::hex << kind;
}

TEST(PlayListSort, AFewSortedRunsAreMergedIntoOrder) {
  // Five runs of rising times that overlap each other, as a track's controllers followed by the
  // notes of several sequences give them, with kinds mixed at equal times.
  for (int runs : {1, 2, 5, 31, 40}) {
    PlayList list;
    int added = 0;
    for (int r = 0; r < runs; ++r)
      for (uint32_t t = static_cast<uint32_t>(r); t < 400; t += 7) {
        list.Append(t, r % 2 ? 0x90u : 0xB0u);
        list.Append(t, 0x80u);
        added += 2;
      }
    list.Sort();
    ASSERT_EQ(list.count, added);
    for (int32_t i = 1; i < list.count; ++i)
      ASSERT_FALSE(ComparePlayEntries(list.entries[i], list.entries[i - 1])) << runs << " runs, at " << i;
  }
}

TEST_F(EngineTest, SystemExclusivePlaysAtItsTimeOnItsTrackFirstAtItsTickAndNotWhenMuted) {
  const uint8_t gmOn[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
  const uint8_t escape[] = {0xF0, 0x43, 0x12, 0xF7};
  const uint8_t silenced[] = {0x41, 0xF7};
  AddNote(0, 0, 240, 60);
  ASSERT_NE(song->AddSysEx(0, 0, 0xF0, gmOn, 5), nullptr);
  ASSERT_NE(song->AddSysEx(1, 480, 0xF7, escape, 4), nullptr);
  ASSERT_NE(song->AddSysEx(2, 480, 0xF0, silenced, 2), nullptr);
  AddNote(1, 480, 600, 62);
  AddNote(2, 480, 600, 63);
  song->ToggleTrackMute(2);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(700);
  const auto sent = Sent();
  std::vector<SentMessage> longMessages;
  for (const SentMessage& m : sent)
    if (m.message == 0xF0) longMessages.push_back(m);
  ASSERT_EQ(longMessages.size(), 2u);
  EXPECT_EQ(longMessages[0].sysEx, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  EXPECT_EQ(longMessages[1].sysEx, (std::vector<uint8_t>{0xF0, 0x43, 0x12, 0xF7})) << "an escape goes as it is";
  EXPECT_EQ(longMessages[0].timeMs, kStart);
  EXPECT_EQ(longMessages[1].timeMs, kStart + 500);
  // Before the note of its tick.
  size_t first = 0;
  while (first < sent.size() && sent[first].message != 0xF0) ++first;
  const int noteOn = IndexOf(sent, PackMessage(0x90, 60, 100));
  ASSERT_GE(noteOn, 0);
  EXPECT_LT(first, static_cast<size_t>(noteOn));
}
