/*
 * Records injected MIDI messages into a song and checks the sequences, notes and events that
 * result. A test usually starts Play in record mode, alternates Run, which moves the position on,
 * with Inject, which delivers a message as input, and then calls Stop, which turns the take into
 * sequences by track. A take that ends by itself at the song end instead stays pending until
 * FinishPendingTake is called. Expected ticks are read from Position just before a message goes
 * in, so they need no assumption about how far Run moves.
 */
#include <cstring>
#include <thread>

#include "engine_fixture.h"

namespace {

// Copies the linked list into a vector so that tests can count and index it. The pointers are the
// song's own, so take a fresh copy after anything that changes the list, such as Stop or Undo.
std::vector<CSequence*> Sequences(CSong& song) {
  std::vector<CSequence*> out;
  for (CSequence* s = song.GetLists()->sequenceHead; s; s = s->next) out.push_back(s);
  return out;
}

// An event list mixes notes with controllers, programs and other kinds, so the status is checked
// before the cast.
std::vector<CObjectEventNote*> Notes(CSequence* s) {
  std::vector<CObjectEventNote*> out;
  for (CObjectEvent* e = s->firstEvent; e; e = e->next)
    if (e->GetStatus() == kStatusNote) out.push_back(static_cast<CObjectEventNote*>(e));
  return out;
}

// Gives the first match, or null when there is none. Recorded sequences are named by track counted
// from one, so track 0 gives "MIDI 1".
CSequence* Named(CSong& song, const char* name) {
  for (CSequence* s : Sequences(song))
    if (std::strcmp(s->name, name) == 0) return s;
  return nullptr;
}

}  // namespace

class RecordingTest : public EngineTest {
protected:
  // The position can be advanced on the timer thread, so it is read with an atomic load.
  int32_t Position() const { return static_cast<int32_t>(engine->positionTick.load()); }
};

TEST(Quantize, RoundsToTheGridWithHalfWayGoingEarlier) {
  Settings settings;
  SetDefaultSettings(settings);
  CSong song(&settings);
  song.Reset();
  CMidiEngine engine(&settings, std::make_unique<RecordingMidiPorts>(), std::make_unique<ManualTimerService>());
  engine.Init(&song);
  struct Case { int32_t tick; int division; int32_t expected; };
  // Division 2 has a grid of 480 ticks: 1000 lies between 960 and 1440, whose middle is 1200, so
  // 1000 and 1200 give 960 and 1201 gives 1440. Division 0 has a grid of 1920 and division 6 one
  // of 30. Divisions 7 and -1 leave the tick as it is.
  const Case cases[] = {
      {239, 2, 0}, {240, 2, 0}, {241, 2, 480}, {1000, 2, 960}, {1200, 2, 960}, {1201, 2, 1440},
      {960, 0, 0}, {961, 0, 1920}, {44, 6, 30}, {46, 6, 60}, {1000, 7, 1000}, {1000, -1, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(engine.QuantizeTick(c.tick, c.division), c.expected) << c.tick << " / " << c.division;
}

TEST_F(RecordingTest, DemixedTakeMakesOneNewSequencePerChannelBesideExistingOnes) {
  AddNote(0, 0, 480, 30);  // track 0 already holds a sequence
  // Counted after AddNote, so that the existing sequence is not taken for a recorded one.
  size_t before = Sequences(*song).size();
  song->SetMetronomeOn(1);
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  EXPECT_EQ(engine->recording.load(), 1);
  EXPECT_EQ(song->GetMetronomeOn(), 0) << "the recording metronome setting applies during the take";
  Run(500);
  int32_t t1 = Position();
  // The low four bits of the status are the channel: 0x90 goes to track 0 and 0x92 to track 2.
  ports->Inject(PackMessage(0x90, 60, 90));
  Run(200);
  int32_t t2 = Position();
  ports->Inject(PackMessage(0x80, 60, 0));
  ports->Inject(PackMessage(0x92, 64, 70));
  Run(200);
  int32_t t3 = Position();
  ports->Inject(PackMessage(0x92, 64, 0));  // note-on with velocity 0 ends it
  ports->Inject(PackMessage(0xB2, 1, 33));
  // The span starts where the take started, at 0, although this channel's first message came at
  // t2; its last tick follows the latest message.
  EXPECT_EQ(engine->recordSpan[2].startTick.load(), 0);
  EXPECT_EQ(engine->recordSpan[2].lastTick.load(), t3);
  EXPECT_EQ(engine->recordSpan[0].lastTick.load(), t2);
  EXPECT_EQ(SentWith(0x90, 60).size(), 1u) << "input is echoed while recording";
  engine->Stop();

  EXPECT_EQ(engine->recording.load(), 0);
  // Stop puts back the song's own metronome switch, which was on before the take.
  EXPECT_EQ(song->GetMetronomeOn(), 1);
  // Track 0 already had a sequence, yet the take adds a new one there instead of merging into it.
  ASSERT_EQ(Sequences(*song).size(), before + 2);
  CSequence* one = Named(*song, "MIDI 1");
  CSequence* three = Named(*song, "MIDI 3");
  ASSERT_TRUE(one && three);
  EXPECT_EQ(one->track, 0);
  EXPECT_EQ(three->track, 2);
  for (CSequence* s : Sequences(*song)) EXPECT_EQ(s->takeFlag, 0);
  auto notes = Notes(one);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->tick, t1);
  EXPECT_EQ(notes[0]->endTick, t2);
  EXPECT_EQ(notes[0]->velocity, 90);
  EXPECT_EQ(notes[0]->open, 0);
  // The finished sequence is fitted to its content, from t1 to t2, and not to the span of the
  // take, which began at 0.
  EXPECT_EQ(one->startTick, t1);
  EXPECT_EQ(one->endTick, t2);
  auto threeNotes = Notes(three);
  ASSERT_EQ(threeNotes.size(), 1u);
  EXPECT_EQ(threeNotes[0]->endTick, t3);
  EXPECT_EQ(three->endTick, t3);
  EXPECT_EQ(song->GetModified(), 1);
}

TEST_F(RecordingTest, EachChannelMessageKindBecomesItsEventAtItsTick) {
  const uint32_t messages[] = {PackMessage(0xA1, 60, 9), PackMessage(0xB1, 7, 99), PackMessage(0xC1, 5),
                               PackMessage(0xD1, 44), PackMessage(0xE1, 3, 70)};
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  std::vector<int32_t> ticks;
  for (uint32_t m : messages) {
    // Moving on before each message gives the events separate ticks, so a wrong order or a shared
    // tick would show.
    Run(100);
    ticks.push_back(Position());
    ports->Inject(m);
  }
  engine->Stop();
  CSequence* two = Named(*song, "MIDI 2");
  ASSERT_TRUE(two);
  std::vector<CObjectEvent*> events;
  for (CObjectEvent* e = two->firstEvent; e; e = e->next) events.push_back(e);
  // Must hold before the loop and the casts below, which rely on one event per message in the
  // order sent.
  ASSERT_EQ(events.size(), std::size(messages));
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(static_cast<uint32_t>(events[i]->GetStatus()), MessageKind(messages[i])) << i;
    EXPECT_EQ(events[i]->tick, ticks[i]) << i;
  }
  EXPECT_LT(ticks.front(), ticks.back());
  EXPECT_EQ(two->endTick, ticks.back()) << "the sequence reaches its last event";
  const auto* key = static_cast<CObjectEventKeyAfterTouch*>(events[0]);
  EXPECT_EQ(key->note, 60);
  EXPECT_EQ(key->pressure, 9);
  const auto* controller = static_cast<CObjectEventControlChange*>(events[1]);
  EXPECT_EQ(controller->controller, 7);
  EXPECT_EQ(controller->value, 99);
  EXPECT_EQ(static_cast<CObjectEventProgramChange*>(events[2])->program, 5);
  EXPECT_EQ(static_cast<CObjectEventChannelPressure*>(events[3])->pressure, 44);
  const auto* bend = static_cast<CObjectEventPitchBend*>(events[4]);
  EXPECT_EQ(bend->lsb, 3);
  EXPECT_EQ(bend->msb, 70);
}

// A note-off's release velocity stays with the note it ends, and playback sends it back; a note
// ended by a note-on of velocity 0 has none.
TEST_F(RecordingTest, ReleaseVelocityIsKeptAndPlayedBack) {
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  ports->Inject(PackMessage(0x90, 60, 90));
  ports->Inject(PackMessage(0x90, 62, 90));
  Run(200);
  ports->Inject(PackMessage(0x80, 60, 70));
  ports->Inject(PackMessage(0x90, 62, 0));
  engine->Stop();
  auto seqs = Sequences(*song);
  ASSERT_EQ(seqs.size(), 1u);
  auto notes = Notes(seqs[0]);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]->note, 60);
  EXPECT_EQ(notes[0]->releaseVelocity, 70);
  EXPECT_EQ(notes[1]->releaseVelocity, 0);

  // Goes back to the start and drops the messages echoed during recording; otherwise the first
  // note-off found would be the echo and not the one from playback.
  engine->SetPosition(0);
  ports->ClearSent();
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(400);
  engine->Stop();
  const auto offs60 = SentWith(0x80, 60), offs62 = SentWith(0x80, 62);
  ASSERT_FALSE(offs60.empty());
  EXPECT_EQ(MessageData2(offs60.front().message), 70u);
  ASSERT_FALSE(offs62.empty());
  EXPECT_EQ(MessageData2(offs62.front().message), 0u);
}

TEST_F(RecordingTest, SingleTrackModeMovesInputOntoTheSelectedTrackOrDropsIt) {
  settings.keepInputChannels = 0;
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  Run(100);
  ports->Inject(PackMessage(0x95, 60, 90));  // no track selected: neither echoed nor recorded
  EXPECT_TRUE(SentWith(0x95).empty());
  // From here the channel in the status is replaced by the selected track, so 0x95 is echoed as
  // 0x92. For a system message the low bits are part of its type: the same change would turn 0xF8
  // into 0xF2, hence the check below.
  song->SetSelectedTrack(2);
  int32_t t = Position();
  ports->Inject(PackMessage(0x95, 62, 91));
  ports->Inject(PackMessage(0xF8, 0));  // a clock byte stays as it is and stays out of the take
  EXPECT_EQ(SentWith(0x92, 62).size(), 1u);
  EXPECT_EQ(SentWith(0xF8).size(), 1u);
  EXPECT_TRUE(SentWith(0xF2).empty()) << "a system message is never given a channel";
  engine->Stop();
  auto seqs = Sequences(*song);
  ASSERT_EQ(seqs.size(), 1u);
  EXPECT_EQ(seqs[0]->track, 2);
  EXPECT_STREQ(seqs[0]->name, "MIDI 3");
  auto notes = Notes(seqs[0]);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->note, 62);
  EXPECT_EQ(notes[0]->velocity, 91);
  EXPECT_EQ(notes[0]->tick, t);
  // No note-off came, and Stop follows in the same tick, so the note gets a fixed length: 480 / 24
  // = 20.
  EXPECT_EQ(notes[0]->endTick - notes[0]->tick, 20) << "held at stop: a 24th of a quarter";
}

TEST_F(RecordingTest, FilterDecidesWhatIsEchoedAndRecorded) {
  struct Case { int32_t filter; uint32_t message; bool passes; };
  // Each of the six low bits lets one message kind through, from 0x01 for notes to 0x20 for pitch
  // bend. The failing rows set the other five, as 0x3E is 0x3F without 0x01. Note-ons and
  // note-offs share a bit, so a filter cannot pass a note's start and block its end. System
  // messages pass even with 0x00.
  const Case cases[] = {
      {0x01, PackMessage(0x93, 60, 90), true},  {0x01, PackMessage(0x93, 60, 0), true},
      {0x3E, PackMessage(0x93, 60, 90), false}, {0x3E, PackMessage(0x83, 60, 0), false},
      {0x02, PackMessage(0xA3, 60, 9), true},   {0x3D, PackMessage(0xA3, 60, 9), false},
      {0x04, PackMessage(0xB3, 7, 9), true},    {0x3B, PackMessage(0xB3, 7, 9), false},
      {0x08, PackMessage(0xC3, 7), true},       {0x37, PackMessage(0xC3, 7), false},
      {0x10, PackMessage(0xD3, 7), true},       {0x2F, PackMessage(0xD3, 7), false},
      {0x20, PackMessage(0xE3, 0, 64), true},   {0x1F, PackMessage(0xE3, 0, 64), false},
      {0x00, PackMessage(0xF8, 0), true},       {0x00, PackMessage(0xF2, 1, 2), true},
  };
  for (const Case& c : cases) {
    settings.inputFilter = c.filter;
    // Emptied for each case so that the count below is 0 or 1 for this message alone.
    ports->ClearSent();
    EXPECT_EQ(engine->FilterInput(c.message) != 0, c.passes) << std::hex << c.message;
    ports->Inject(c.message);
    EXPECT_EQ(Sent().size(), c.passes ? 1u : 0u) << std::hex << c.message;
  }
  // Recording with every filter bit cleared: nothing enters the take, not even system messages.
  settings.inputFilter = 0;
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  ports->Inject(PackMessage(0x90, 60, 90));
  ports->Inject(PackMessage(0xF8, 0));
  ports->Inject(PackMessage(0xFE, 0));
  engine->Stop();
  EXPECT_TRUE(Sequences(*song).empty());
}

TEST_F(RecordingTest, QuantisedTakeShiftsNoteStartsOnly) {
  settings.quantizeOn = 1;
  settings.quantizeDivision = 2;  // quarter notes
  // Starts off the 480 grid on purpose: the nearest line to 1000 is 960, which lies before the
  // take began.
  engine->SetPosition(1000);
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  ports->Inject(PackMessage(0x90, 60, 90));  // at 1000: starts at 960
  ports->Inject(PackMessage(0xB0, 64, 127)); // stays at 1000
  Run(250);
  int32_t off = Position();
  ports->Inject(PackMessage(0x80, 60, 0));
  engine->Stop();
  auto seqs = Sequences(*song);
  ASSERT_EQ(seqs.size(), 1u);
  auto notes = Notes(seqs[0]);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->tick, 960);
  // The end keeps the tick at which the note-off came, so the note grows by the 40 ticks its start
  // moved back.
  EXPECT_EQ(notes[0]->endTick, off);
  // The sequence has to begin with the shifted note, or the note would lie before its own
  // sequence.
  EXPECT_EQ(seqs[0]->startTick, 960);
  CObjectEvent* controller = notes[0]->next;
  ASSERT_TRUE(controller && controller->GetStatus() == kStatusControlChange);
  EXPECT_EQ(controller->tick, 1000);

  // With "off" chosen the switch does nothing.
  settings.quantizeDivision = 7;
  engine->SetPosition(1000);
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  // Another channel than in the first take, so the new sequence can be found by its own name,
  // "MIDI 2".
  ports->Inject(PackMessage(0x91, 60, 90));
  engine->Stop();
  CSequence* second = Named(*song, "MIDI 2");
  ASSERT_TRUE(second);
  EXPECT_EQ(Notes(second).at(0)->tick, 1000);
}

TEST_F(RecordingTest, NoteOffInTheSamePositionTickGivesLengthOne) {
  engine->SetPosition(480);
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  // Run is not called between the two messages, so both fall on tick 480; the end is pushed to 481
  // because a note must not have length zero.
  ports->Inject(PackMessage(0x90, 60, 90));
  ports->Inject(PackMessage(0x80, 60, 0));
  engine->Stop();
  auto notes = Notes(Sequences(*song).at(0));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->tick, 480);
  EXPECT_EQ(notes[0]->endTick, 481);
}

TEST_F(RecordingTest, ATakeOfNothingCreatesNoSequenceAndLateInputStaysOut) {
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  Run(300);
  engine->Stop();
  EXPECT_TRUE(Sequences(*song).empty());
  // Nothing is left to convert after Stop, so another call reports 0.
  EXPECT_EQ(engine->ConvertRecording(-1), 0);
  // Input after the stop is echoed but belongs to no take, this one or the next.
  ports->Inject(PackMessage(0x90, 61, 90));
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  engine->Stop();
  EXPECT_TRUE(Sequences(*song).empty());
}

TEST_F(RecordingTest, ProgramChangeAtTickZeroBecomesTheTrackProgram) {
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  // Comes in before the first Run, at tick 0, which is what makes it the track's program; the one
  // on channel 5 comes later and stays a plain event.
  ports->Inject(PackMessage(0xC4, 20));
  Run(100);
  ports->Inject(PackMessage(0xC5, 21));
  engine->Stop();
  EXPECT_EQ(song->GetProgramAt(4, 0), 20);
  EXPECT_EQ(song->GetProgramAt(5, 0), DefaultPrograms[5]) << "a later program leaves the track's own";
  // Both channels still get a sequence, including the one whose program went to the track.
  ASSERT_TRUE(Named(*song, "MIDI 5") && Named(*song, "MIDI 6"));
}

TEST_F(RecordingTest, TheWholeTakeIsOneUndoStep) {
  AddNote(0, 0, 480, 30);
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  ports->Inject(PackMessage(0xC4, 20));
  ports->Inject(PackMessage(0x90, 60, 90));
  Run(200);
  ports->Inject(PackMessage(0x80, 60, 0));
  ports->Inject(PackMessage(0x92, 64, 70));
  Run(200);
  ports->Inject(PackMessage(0x82, 64, 0));
  engine->Stop();
  // The sequence from AddNote plus one each for channels 4, 0 and 2.
  ASSERT_EQ(Sequences(*song).size(), 4u);
  // The three new sequences and the program change share this step, so a single Undo has to take
  // back all of them.
  EXPECT_EQ(song->history.StepCount(), 1u);

  ASSERT_EQ(song->history.Undo(*song), 1);
  ASSERT_EQ(Sequences(*song).size(), 1u);
  EXPECT_EQ(Notes(Sequences(*song)[0]).size(), 1u);
  EXPECT_EQ(song->GetProgramAt(4, 0), DefaultPrograms[4]);
  ASSERT_EQ(song->history.Redo(*song), 1);
  EXPECT_EQ(Sequences(*song).size(), 4u);
  // Looked up again by name rather than through a pointer kept from before the undo.
  ASSERT_TRUE(Named(*song, "MIDI 1"));
  EXPECT_EQ(Notes(Named(*song, "MIDI 1")).size(), 1u);
  EXPECT_EQ(song->GetProgramAt(4, 0), 20);
}

TEST_F(RecordingTest, InputThreadAppendsWhileTheTimerRunsAndTheTakeEnds) {
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  std::atomic<bool> go{true};
  std::atomic<int> sent{0};
  std::thread input([&] {
    while (go.load()) {
      // Uses channels 0 to 3 in turn. The counter goes up after the pair is sent, so both messages
      // of a pair share a channel.
      ports->Inject(PackMessage(0x90 + (sent % 4), 60, 90));
      ports->Inject(PackMessage(0x80 + (sent % 4), 60, 0));
      ++sent;
    }
  });
  // Runs at least 50 rounds and until 200 pairs are in, so that input and timer really overlap
  // however the threads are scheduled.
  for (int i = 0; i < 50 || sent.load() < 200; ++i) {
    Run(10);
    (void)engine->recordSpan[i % 4].lastTick.load();
    std::this_thread::yield();
  }
  // The input thread is still sending here, so the take ends in the middle of its appends;
  // clearing go first would leave that overlap untested.
  engine->Stop();
  go = false;
  // Joined before the song is read and before the locals captured by reference go away; sent is
  // final from here on.
  input.join();
  int notes = 0;
  for (CSequence* s : Sequences(*song)) {
    EXPECT_LE(s->track, 3);
    for (CObjectEventNote* n : Notes(s)) {
      // Stop may fall between a note-on and its note-off; such a note must still get a valid end.
      EXPECT_GE(n->endTick, n->tick);
      ++notes;
    }
  }
  EXPECT_GT(notes, 0);
  // Each pair gives at most one note, and pairs sent after Stop give none, so the count can be
  // lower but not higher.
  EXPECT_LE(notes, sent.load());
}

TEST_F(RecordingTest, TakeEndingAtTheSongEndWaitsForTheInterfaceThread) {
  song->SetSongEnd(960);  // half a second at 120 BPM
  size_t before = Sequences(*song).size();
  ASSERT_EQ(engine->Play(RecordMode::kRecord), 1);
  Run(100);
  ports->Inject(PackMessage(0x90, 60, 90));
  Run(100);
  ports->Inject(PackMessage(0x80, 60, 0));
  Run(1000);  // the position tick passes the song end and stops on the timer thread
  ASSERT_EQ(engine->playing.load(), 0);
  // The take is kept and flagged instead of converted, since no Stop was called from this thread.
  EXPECT_EQ(engine->takePending.load(), 1);
  EXPECT_EQ(Sequences(*song).size(), before) << "the timer thread must not change the sequence list";

  // Converts the waiting take on the calling thread and clears the flag; the second call below
  // finds nothing pending and returns 0, so a take is not added twice.
  EXPECT_EQ(engine->FinishPendingTake(), 1);
  EXPECT_EQ(engine->takePending.load(), 0);
  ASSERT_EQ(Sequences(*song).size(), before + 1);
  EXPECT_EQ(Notes(Named(*song, "MIDI 1")).size(), 1u);
  EXPECT_EQ(song->GetModified(), 1);
  EXPECT_EQ(engine->FinishPendingTake(), 0);
}
