/*
 * Tests the editing calls behind an event list: reading typed positions, lengths and pitches, then
 * moving, changing, inserting and deleting events. Tables pair each input with its expected
 * result, and edits run on a fresh fixture per case, so no case depends on another. Refused input
 * must leave the song unmodified, while an accepted edit marks it and keeps the controller index
 * in step. The last test wraps an edit in a history step and undoes it.
 */
#include "model/event_edits.h"

#include <gtest/gtest.h>

#include "model/song.h"

namespace {

// A 4/4 song at 480 ticks a quarter with 3/4 from bar 3 (tick 3840), and a sequence on track 1
// spanning ticks 480-7679 holding a note, a controller, a pitch bend and a program.
struct Fixture {
  CSong song;
  CSequence* sequence = nullptr;
  CObjectEventNote* note = nullptr;
  CObjectEventControlChange* control = nullptr;
  CObjectEventPitchBend* bend = nullptr;
  CObjectEventProgramChange* program = nullptr;
  Fixture() {
    song.Reset();
    const uint8_t threeFour[4] = {3, 2, 24, 8};
    // Two 4/4 bars of 1920 ticks come before this, so bar 3 begins at 3840 and later bars are 1440
    // ticks long.
    song.SetTimeSignature(3840, threeFour);
    SequenceHeader header;
    header.track = 1;
    header.startTick = 480;
    // The end is exclusive for events: 7679 is the last tick the edits accept and 7680 is refused.
    header.endTick = 7680;
    sequence = song.AddSequence(header);
    note = song.AddNote(sequence);
    note->tick = 960;
    note->endTick = 1200;
    note->note = 60;
    note->velocity = 90;
    control = song.AddControlChange(sequence);
    control->tick = 480;
    control->controller = 7;
    control->value = 100;
    // Follows the assignments because the index entry has its own tick and value, which the edits
    // must later keep equal to the event's.
    song.IndexControllerEvent(control, 1);
    bend = song.AddPitchBend(sequence);
    bend->tick = 500;
    program = song.AddProgramChange(sequence);
    program->tick = 600;
    song.IndexControllerEvent(program, 1);
    song.SetModified(0);
  }
};

TEST(EventEdits, TextsAreReadAsTheListShowsThem) {
  Fixture f;
  struct Case {
    const char* text;
    // -1 means the parser refuses the text. Bars and beats count from one in positions, while a
    // length counts whole beats: "01.240" is 480 + 240 = 720. Pitch names start at C-2 = 0, so
    // F#-1 is 12 + 6 = 18 and G8 is 127.
    int position, length, pitch;
  };
  const Case cases[] = {
      {"0001.01.000", 0, -1, -1},
      {"0002.03.010", 1920 + 960 + 10, -1, -1},
      {"0003.01.000", 3840, -1, -1},
      {"0004.03.479", 3840 + 1440 + 960 + 479, -1, -1},  // 3/4 from bar 3
      {"0004.04.000", -1, -1, -1},                      // no fourth beat in 3/4
      {"0001.01.480", -1, -1, -1},                      // a tick past the beat
      {"0000.01.000", -1, -1, -1},
      {"1234", 1234, 1234, -1},
      {"  77", 77, 77, 77},
      {"01.240", -1, 720, -1},
      {"00.480", -1, -1, -1},
      {"C3", -1, -1, 60},
      {"c#3", -1, -1, 61},
      {"F#-1", -1, -1, 18},
      {"C-2", -1, -1, 0},
      {"G8", -1, -1, 127},
      {"G#8", -1, -1, -1},
      {"H3", -1, -1, -1},
      {"128", 128, 128, -1},
      {"", -1, -1, -1},
      {"-5", -1, -1, -1},
      {"12x", -1, -1, -1},
  };
  // Each text goes through all three parsers, since what one accepts another may refuse: 1234 is a
  // position and a length but lies above the highest pitch.
  for (const Case& c : cases) {
    EXPECT_EQ(ParsePositionText(f.song, c.text), c.position) << c.text;
    EXPECT_EQ(ParseLengthText(f.song, c.text), c.length) << c.text;
    EXPECT_EQ(ParsePitchText(c.text), c.pitch) << c.text;
  }
}

TEST(EventEdits, ValuesAreCheckedAsTheEditorsCheckThem) {
  enum class Op { Move, Value1, Value2, Length };
  struct Case {
    const char* name;
    Op op;
    int target;  // 0 note, 1 controller, 2 bend, 3 program
    int value;
    // Serves twice: as the call's return value and as the modified flag expected afterwards, so a
    // refused edit must not mark the song.
    int result;
  };
  const Case cases[] = {
      {"note moves inside", Op::Move, 0, 2000, 1},
      {"before the sequence", Op::Move, 0, 479, 0},
      {"at the sequence's end", Op::Move, 1, 7680, 0},
      {"last tick", Op::Move, 1, 7679, 1},
      {"same place is no edit", Op::Move, 0, 960, 0},
      {"pitch", Op::Value1, 0, 127, 1},
      {"pitch 128", Op::Value1, 0, 128, 0},
      {"velocity 0", Op::Value2, 0, 0, 0},
      {"velocity 1", Op::Value2, 0, 1, 1},
      {"controller number", Op::Value1, 1, 10, 1},
      {"controller value -1", Op::Value2, 1, -1, 0},
      {"bend high bits", Op::Value2, 2, 127, 1},
      {"program", Op::Value1, 3, 42, 1},
      {"program has no second value", Op::Value2, 3, 1, 0},
      {"note length", Op::Length, 0, 1, 1},
      {"length 0", Op::Length, 0, 0, 0},
      {"a controller has no length", Op::Length, 1, 10, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The order must match the numbers used for target in the table.
    CObjectEvent* targets[] = {f.note, f.control, f.bend, f.program};
    CObjectEvent* e = targets[c.target];
    // The 1 or 2 given to SetEventValue picks the value: for a note pitch or velocity, for a
    // controller its number or value. A program has only the first, and a bend's second is its
    // high bits.
    const int result = c.op == Op::Move     ? MoveEventTo(f.song, f.sequence, e, c.value)
                       : c.op == Op::Value1 ? SetEventValue(f.song, f.sequence, e, 1, c.value)
                       : c.op == Op::Value2 ? SetEventValue(f.song, f.sequence, e, 2, c.value)
                                            : SetNoteLength(f.song, f.sequence, e, c.value);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(f.song.GetModified(), c.result) << c.name;
  }
  Fixture f;
  ASSERT_EQ(MoveEventTo(f.song, f.sequence, f.note, 2000), 1);
  // The note was 240 ticks long, 960 to 1200, so a start at 2000 ends at 2240.
  EXPECT_EQ(f.note->endTick, 2240) << "the note keeps its length";
  ASSERT_EQ(SetEventValue(f.song, f.sequence, f.control, 2, 5), 1);
  ASSERT_EQ(MoveEventTo(f.song, f.sequence, f.control, 3000), 1);
  EXPECT_EQ(f.control->indexEntry->tick, 3000) << "the index follows";
  EXPECT_EQ(f.control->indexEntry->data2, 5);
  ASSERT_EQ(SetEventValue(f.song, f.sequence, f.program, 1, 42), 1);
  // The program change sits at tick 600, so it is the one in force at 700.
  EXPECT_EQ(f.song.GetProgramAt(1, 700), 42);
  // An event of another sequence is refused.
  CObjectEventNote stray;
  EXPECT_EQ(MoveEventTo(f.song, f.sequence, &stray, 1000), 0);
  EXPECT_EQ(SetEventValue(f.song, f.sequence, &stray, 1, 1), 0);
}

TEST(EventEdits, InsertAndDelete) {
  struct Case {
    // A MIDI status byte with the channel bits zero. 0x90 to 0xE0 can be inserted; note off (0x80)
    // and system messages (0xF0) are refused.
    int kind;
    int tick;
    bool made;
  };
  const Case cases[] = {{0x90, 480, true},  {0xA0, 1000, true}, {0xB0, 7679, true}, {0xC0, 500, true},
                        {0xD0, 600, true},  {0xE0, 700, true},  {0x90, 479, false}, {0xB0, 7680, false},
                        {0xF0, 1000, false}, {0x80, 1000, false}};
  for (const Case& c : cases) {
    Fixture f;
    CObjectEvent* made = InsertEventAt(f.song, f.sequence, c.kind, c.tick);
    EXPECT_EQ(made != nullptr, c.made) << std::hex << c.kind << std::dec << " at " << c.tick;
    if (!made) continue;
    EXPECT_EQ(made->GetStatus(), c.kind);
    EXPECT_EQ(made->tick, c.tick);
    // New events go to the end of the list whatever their tick: one at 480 still comes after the
    // fixture's note at 960.
    EXPECT_EQ(f.sequence->lastEvent, made);
    EXPECT_EQ(f.song.GetModified(), 1);
  }
  Fixture f;
  auto* note = static_cast<CObjectEventNote*>(InsertEventAt(f.song, f.sequence, 0x90, 1000));
  EXPECT_EQ(note->note, 60);
  EXPECT_EQ(note->endTick, 1120);
  EXPECT_EQ(note->velocity, f.song.newNoteVelocity);
  auto* bend = static_cast<CObjectEventPitchBend*>(InsertEventAt(f.song, f.sequence, 0xE0, 1000));
  // The two seven-bit halves form one value, and 8192 is the centre, meaning no bend.
  EXPECT_EQ(bend->msb * 128 + bend->lsb, 8192);
  // Returns 1 for a change made, not the number of events deleted.
  EXPECT_EQ(DeleteEvents(f.song, f.sequence, {f.control, f.note}), 1);
  int left = 0;
  for (const CObjectEvent* e = f.sequence->firstEvent; e; e = e->next) ++left;
  // Four events from the fixture and two inserted, less the two deleted.
  EXPECT_EQ(left, 4);
  EXPECT_EQ(DeleteEvents(f.song, f.sequence, {}), 0);
}

TEST(EventEdits, UndoGivesTheSequenceBack) {
  Fixture f;
  f.song.history.BeginStep(f.song, "Liste");
  f.song.history.TouchSequence(f.sequence);
  ASSERT_EQ(MoveEventTo(f.song, f.sequence, f.note, 3000), 1);
  f.song.history.EndStep(f.song);
  ASSERT_EQ(f.song.history.Undo(f.song), 1);
  // Undo puts copies back: find the note again.
  const CObjectEventNote* found = nullptr;
  // The sequence pointer is still good after the undo, so the search can start there; f.note must
  // not be used any more.
  for (const CObjectEvent* e = f.sequence->firstEvent; e; e = e->next)
    if (e->GetStatus() == kStatusNote) found = static_cast<const CObjectEventNote*>(e);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->tick, 960);
  EXPECT_EQ(found->endTick, 1200);
}

}  // namespace
