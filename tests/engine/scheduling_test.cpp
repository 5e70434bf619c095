// Playback to a port that schedules: messages handed over ahead with their exact due times,
// a mute that lets what waits play out and then silences the track, the click on its beat, a take stamped by the input's times
// (through the loop pass and the tempo in force then), and an output that goes away.
#include "engine/count_in.h"
#include "engine/input_clock.h"
#include "engine/midi_clock_out.h"
#include "engine/output_sink.h"
#include "engine_fixture.h"

namespace {

// An input's arrival and the parts' clock times are Microseconds and song positions ticks: a
// bare integer where either is meant does not compile.
template <class T>
concept InjectsAt = requires(RecordingMidiPorts& ports, T t) { ports.Inject(0u, kMidiInputData, t); };
template <class T>
concept StampsArrivalAt = requires(const InputClock& clock, T t) { clock.TickAt(t); };
template <class Tick, class Time>
concept JumpsClockTo = requires(MidiClockOut& clock, OutputSink& out, const TempoMap& map, Tick tick, Time due) {
  clock.Jump(out, map, tick, due);
};
template <class T>
concept CountsInBy = requires(CountIn& countIn, CountIn::Beat& beat, T t) { countIn.NextBeatBy(t, beat); };
static_assert(InjectsAt<Microseconds> && !InjectsAt<int64_t>);
static_assert(StampsArrivalAt<Microseconds> && !StampsArrivalAt<int64_t>);
static_assert(JumpsClockTo<TickPosition, Microseconds> && !JumpsClockTo<int32_t, Microseconds> &&
              !JumpsClockTo<TickPosition, int64_t>);
static_assert(CountsInBy<Microseconds> && !CountsInBy<int64_t>);

constexpr int64_t kStartUs = 1000 * 1000;  // the manual clock starts at 1000 ms
constexpr int64_t kLeadUs = 5000;
// Where the song's time starts: the first tick, at once, hands its first notes over the port's
// lead and a tick ahead.
constexpr int64_t kSongStartUs = kStartUs + kLeadUs + 10000;

}  // namespace

class SchedulingTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    ports->SetSchedulingLead(kLeadUs);
    ASSERT_EQ(engine->OpenOutput(0), 1);
  }
  // The note-ons handed over for a key on a channel.
  std::vector<SentMessage> NoteOnsOf(int key, uint32_t channel = 0) const { return SentWith(0x90 + channel, key); }
};

TEST_F(SchedulingTest, NotesAreHandedOverAheadWithTheirExactTimes) {
  song->SetTempo(1920, 60);
  AddNote(0, 1007, 1020, 64);  // 1048.958 ms
  AddNote(0, 480, 490, 61);    // 500 ms
  AddNote(1, 2401, 2420, 65);  // 3002.083 ms
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(3100);
  const struct { int key; uint32_t channel; int64_t us; } due[] = {{64, 0, 1048958}, {61, 0, 500000}, {65, 1, 3002083}};
  for (auto [key, channel, us] : due) {
    auto on = NoteOnsOf(key, channel);
    ASSERT_EQ(on.size(), 1u) << key;
    EXPECT_EQ(on[0].dueUs, kSongStartUs + us) << key;
    // Before its time, but not earlier than the port's lead and two ticks.
    const int64_t handed = static_cast<int64_t>(on[0].timeMs) * 1000;
    EXPECT_LT(handed, on[0].dueUs - kLeadUs) << key;
    EXPECT_GE(handed, on[0].dueUs - kLeadUs - 30000) << key;
  }
}

TEST_F(SchedulingTest, MutingLetsWhatWaitsPlayOutThenSilencesTheTrackWhereTheWindowEnds) {
  for (int i = 0; i < 16; ++i) {
    AddNote(0, i * 24, i * 24 + 12, 40 + i);  // every 25 ms
    AddNote(1, i * 24, i * 24 + 12, 60 + i);
  }
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(40);
  song->ToggleTrackMute(0);  // muted
  const int64_t mutedAt = static_cast<int64_t>(clock->NowMs().count()) * 1000;
  Run(10);
  auto silence = SentWith(0xB0, 123);
  ASSERT_EQ(silence.size(), 1u);
  EXPECT_GT(silence[0].dueUs, mutedAt) << "due after what the port already holds, not at once";
  EXPECT_TRUE(ports->PartialWithdrawals().empty()) << "nothing of the other track is taken back";
  Run(500);
  int64_t lastMutedDue = 0;
  for (int i = 0; i < 16; ++i) {
    const int64_t due = kSongStartUs + i * 25000;
    auto muted = NoteOnsOf(40 + i);
    auto playing = NoteOnsOf(60 + i, 1);
    ASSERT_EQ(playing.size(), 1u) << i;
    EXPECT_EQ(playing[0].dueUs, due) << i;
    ASSERT_LE(muted.size(), 1u) << i;
    for (const SentMessage& m : muted) {
      EXPECT_LE(m.timeMs * int64_t{1000}, mutedAt) << "nothing handed over after the mute " << i;
      lastMutedDue = std::max(lastMutedDue, m.dueUs);
    }
  }
  EXPECT_GE(silence[0].dueUs, lastMutedDue) << "every queued note of the muted track ends by the silence";
  EXPECT_EQ(SentWith(0xB0, 123).size(), 1u) << "once per mute";
}

TEST_F(SchedulingTest, ClickIsScheduledOnTheSameInstantAsTheNotesOfItsBeat) {
  song->SetMetronomeOn(1);
  for (int beat = 1; beat <= 4; ++beat) AddNote(0, beat * 480, beat * 480 + 100, 60 + beat);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(2100);
  std::vector<SentMessage> onsets, ends;
  for (const SentMessage& m : SentWith(0x99)) (MessageData2(m.message) > 0 ? onsets : ends).push_back(m);
  ASSERT_EQ(onsets.size(), 4u);
  ASSERT_EQ(ends.size(), 4u);
  for (int beat = 1; beat <= 4; ++beat) {
    auto note = NoteOnsOf(60 + beat);
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(onsets[beat - 1].dueUs, note[0].dueUs) << beat;
    EXPECT_LT(onsets[beat - 1].timeMs * int64_t{1000}, note[0].dueUs) << "handed over before its beat";
    EXPECT_EQ(MessageData1(onsets[beat - 1].message), beat == 4 ? 40u : 37u);
    EXPECT_EQ(ends[beat - 1].dueUs, onsets[beat - 1].dueUs + 10000) << "ends one tick later";
  }
}

TEST_F(SchedulingTest, TakeIsStampedWithTheInputsOwnTimesThenQuantised) {
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  Run(300);
  const int64_t start = engine->songStartUs.load();
  EXPECT_EQ(start, kSongStartUs);
  // Arrived at song times 250.5 ms and 287.4 ms (ticks 240.48 and 275.9 at 120 BPM), handed to
  // the engine later than the position tick that would have stamped them.
  ports->Inject(PackMessage(0x90, 60, 100), kMidiInputData, Microseconds(start + 250500));
  ports->Inject(PackMessage(0x80, 60, 0), kMidiInputData, Microseconds(start + 287400));
  ports->Inject(PackMessage(0x91, 62, 100), kMidiInputData, Microseconds(start + 1500));
  ports->Inject(PackMessage(0x92, 64, 100));  // no time: the position tick's
  const int32_t position = static_cast<int32_t>(engine->positionTick.load());
  engine->Stop();
  auto noteIn = [&](int track) -> CObjectEventNote* {
    for (CSequence* s = song->GetLists()->sequenceHead; s; s = s->next)
      if (s->track == track && s->firstEvent && s->firstEvent->GetStatus() == kStatusNote)
        return static_cast<CObjectEventNote*>(s->firstEvent);
    return nullptr;
  };
  ASSERT_TRUE(noteIn(0) && noteIn(1) && noteIn(2));
  EXPECT_EQ(noteIn(0)->tick, 240);
  EXPECT_EQ(noteIn(0)->endTick, 276);
  EXPECT_EQ(noteIn(1)->tick, 1);
  EXPECT_EQ(noteIn(2)->tick, position);

  // Quantisation applies to the stamped start.
  settings.quantizeOn = 1;
  settings.quantizeDivision = 4;  // sixteenths: 120 ticks
  engine->SetPosition(0);
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  Run(200);
  ports->Inject(PackMessage(0x93, 65, 100), kMidiInputData,
                Microseconds(engine->songStartUs.load() + 190000));  // tick 182.4
  engine->Stop();
  ASSERT_TRUE(noteIn(3));
  EXPECT_EQ(noteIn(3)->tick, 240);
}

TEST_F(SchedulingTest, TakeStampsEachNoteThroughTheLoopPassAndTheTempoInForceWhenItWasPlayed) {
  auto takeNotes = [&] {
    std::vector<CObjectEventNote*> notes;
    for (CSequence* s = song->GetLists()->sequenceHead; s; s = s->next)
      for (CObjectEvent* e = s->firstEvent; e; e = e->next)
        if (s->track == 0 && e->GetStatus() == kStatusNote) notes.push_back(static_cast<CObjectEventNote*>(e));
    return notes;
  };
  // A loop over bars 2 and 3 (2 s to 4 s at 120 BPM). The jump back is handed over a window
  // ahead of the loop end; a note played in that window still belongs to the pass it ends.
  song->ChangeLocatorStart(1920 - song->GetLocatorStart());
  song->ChangeLocatorEnd(3840 - song->GetLocatorEnd());
  song->SetTransportOption(1);
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  Run(3990);
  ASSERT_EQ(engine->loopPasses.load(), 1) << "the jump is handed over";
  const int64_t start = kSongStartUs;
  ports->Inject(PackMessage(0x90, 60, 100), kMidiInputData, Microseconds(start + 3985000));  // tick 3825.6
  Run(200);
  ports->Inject(PackMessage(0x80, 60, 0), kMidiInputData, Microseconds(start + 4100000));    // after the jump
  ports->Inject(PackMessage(0x90, 62, 100), kMidiInputData, Microseconds(start + 4150000));  // 2.15 s: tick 2064
  ports->Inject(PackMessage(0x80, 62, 0), kMidiInputData, Microseconds(start + 4180000));
  engine->Stop();
  auto notes = takeNotes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]->tick, 3826) << "played before the loop end, in the first pass";
  EXPECT_EQ(notes[0]->endTick, 3840) << "held over the jump: to the loop end";
  EXPECT_EQ(notes[1]->tick, 2064);
  EXPECT_EQ(notes[1]->endTick, 2093);

  // A tempo edit while recording: from 1.5 s (tick 1440) on the song runs at 60 BPM; a note
  // played at 2 s after the edit is at tick 1680, not at the 1920 of the tempo the take began with.
  song->SetTransportOption(0);
  engine->SetPosition(0);
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  const int64_t second = engine->songStartUs.load();
  Run(1000);
  song->SetTempo(1440, 60);
  engine->FollowTempoChange();
  Run(1100);
  ports->Inject(PackMessage(0x91, 64, 100), kMidiInputData, Microseconds(second + 2000000));
  ports->Inject(PackMessage(0x81, 64, 0), kMidiInputData, Microseconds(second + 2050000));
  engine->Stop();
  CObjectEventNote* edited = nullptr;
  for (CSequence* s = song->GetLists()->sequenceHead; s; s = s->next)
    if (s->track == 1 && s->firstEvent) edited = static_cast<CObjectEventNote*>(s->firstEvent);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->tick, 1680);
  EXPECT_EQ(edited->endTick, 1704);
}

TEST_F(SchedulingTest, AnOutputThatGoesAwayStopsPlaybackAndIsCountedOnce) {
  AddNote(0, 0, 4800, 60);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(100);
  ports->LoseOutputs(true);
  Run(20);
  EXPECT_EQ(engine->playing.load(), 0) << "stopped by the playback tick";
  EXPECT_EQ(clock->ActiveTimers(), 0);
  EXPECT_EQ(engine->devicesLost.load(), 1u);
  EXPECT_EQ(engine->CheckDevices(), 0) << "a loss is reported once";
  // Playing again on the lost port stops at the first tick; reopening a device clears the loss.
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(20);
  EXPECT_EQ(engine->playing.load(), 0);
  EXPECT_EQ(engine->devicesLost.load(), 1u);
  ports->LoseOutputs(false);
  ASSERT_EQ(engine->OpenOutput(0), 1);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(20);
  EXPECT_EQ(engine->playing.load(), 1);
}
