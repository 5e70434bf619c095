/*
 * Draws, moves, scales, thins and deletes the points of one controller lane in a sequence and
 * checks the points left. A fixture builds the same small sequence for each case, and the lane is
 * read back as tick and value pairs, so the tables state whole lanes before and after.
 * Neighbouring lanes are read as well, to show that an edit stays in its own. Span edits are also
 * checked against the song's controller index, and the last test wraps two lines in one history
 * step and undoes and redoes them.
 */
#include "model/controller_lane_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/song.h"

namespace {

using Points = std::vector<LanePoint>;

const LaneChoice kModulation{LaneKind::Controller, 1};
const LaneChoice kBend{LaneKind::PitchBend, 0};
const LaneChoice kPressure{LaneKind::ChannelPressure, 0};
// The number stays 0 here; the key is passed to the lane functions as a separate argument, with -1
// for none.
const LaneChoice kKey{LaneKind::KeyPressure, 0};
const LaneChoice kProgram{LaneKind::Program, 0};

// A song with one sequence on track 2 spanning ticks 0-1919 and, besides a note, controller 1
// at 0, 100, 200 (values 10, 20, 30), controller 7 at 100 and a key pressure of key 60 at 50.
struct Fixture {
  CSong song;
  CSequence* sequence = nullptr;
  Fixture() {
    song.Reset();
    SequenceHeader header;
    header.track = 2;
    header.endTick = 1920;
    sequence = song.AddSequence(header);
    CObjectEventNote* note = song.AddNote(sequence);
    note->tick = 0;
    note->endTick = 480;
    note->note = 60;
    for (int i = 0; i < 3; ++i) AddController(1, 100 * i, 10 * (i + 1));
    AddController(7, 100, 99);
    CObjectEventKeyAfterTouch* key = song.AddKeyPressure(sequence);
    key->tick = 50;
    key->note = 60;
    key->pressure = 44;
  }
  void AddController(int controller, int tick, int value) {
    CObjectEventControlChange* change = song.AddControlChange(sequence);
    change->tick = tick;
    change->controller = controller;
    change->value = value;
    // Indexed once tick, controller and value are set: the entry has its own tick and value, which
    // the span test compares with the event's.
    song.IndexControllerEvent(change, sequence->track);
  }
  Points Of(const LaneChoice& lane, int note = -1) const { return LanePoints(sequence, lane, note); }
  // Counts events of every kind, so undo can be checked for leftovers outside the lane.
  int Count() const {
    int n = 0;
    for (const CObjectEvent* e = sequence->firstEvent; e; e = e->next) ++n;
    return n;
  }
  // The index belongs to the whole song, so only control change entries of the fixture's track
  // count: four at the start, three for controller 1 and one for controller 7.
  int IndexEntries() const {
    int n = 0;
    for (const ControllerIndexEntry* e = song.lists.indexHead; e; e = e->next) n += e->track == 2 && e->status == 0xB0;
    return n;
  }
};

TEST(ControllerLane, EachLaneSeesOnlyItsOwnEvents) {
  Fixture f;
  EXPECT_EQ(f.Of(kModulation), (Points{{0, 10}, {100, 20}, {200, 30}}));
  EXPECT_EQ(f.Of({LaneKind::Controller, 7}), (Points{{100, 99}}));
  EXPECT_EQ(f.Of(kKey, 60), (Points{{50, 44}}));
  EXPECT_TRUE(f.Of(kKey, 61).empty());
  EXPECT_TRUE(f.Of(kKey, -1).empty()) << "no selected note: no key pressures";
  EXPECT_TRUE(f.Of(kBend).empty());
  // Controller numbers end at 127. This lane and the unknown kind below read as empty instead of
  // falling back to another lane.
  EXPECT_TRUE(f.Of({LaneKind::Controller, 128}).empty());
  EXPECT_TRUE(f.Of({static_cast<LaneKind>(9), 0}).empty());
  EXPECT_EQ(LaneMaximum(kBend), 16383);
  EXPECT_EQ(LaneMaximum(kModulation), 127);
}

// A line puts a point at its start, one at each step and one at its end, and removes the lane's
// older points between. The result is 1 if something was drawn and 0 if not.
TEST(ControllerLane, LinesReplaceTheLanesEventsOverTheirSpan) {
  struct Case {
    const char* name;
    LaneChoice lane;
    LanePoint from, to;
    int step;
    int result;
    Points after;
  };
  // From 0/0 to 200/100 with step 60, tick 60 gets 100 * 60 / 200 = 30, and the end at 200 is
  // added though it is no multiple of 60. The line cut at 1919 keeps its slope: 127 * 19 / 200
  // gives 12, not 127. The bend's middle, 8191.5, rounds up to 8192.
  const Case cases[] = {
      {"rising over the existing", kModulation, {0, 0}, {200, 100}, 60, 1, {{0, 0}, {60, 30}, {120, 60}, {180, 90}, {200, 100}}},
      {"drawn right to left", kModulation, {200, 100}, {0, 0}, 60, 1, {{0, 0}, {60, 30}, {120, 60}, {180, 90}, {200, 100}}},
      {"a part keeps the rest", kModulation, {50, 64}, {150, 64}, 100, 1, {{0, 10}, {50, 64}, {100, 64}, {150, 64}, {200, 30}}},
      {"one point", kModulation, {300, 200}, {300, 200}, 30, 1, {{0, 10}, {100, 20}, {200, 30}, {300, 127}}},
      {"cut at the sequence's end", kModulation, {1900, 0}, {2100, 127}, 1000, 1, {{0, 10}, {100, 20}, {200, 30}, {1900, 0}, {1919, 12}}},
      {"wholly after the sequence", kModulation, {2000, 5}, {2100, 5}, 30, 0, {{0, 10}, {100, 20}, {200, 30}}},
      {"negative values at 0", kModulation, {0, -50}, {0, -50}, 30, 1, {{0, 0}, {100, 20}, {200, 30}}},
      {"a zero step is one tick", kPressure, {0, 0}, {2, 2}, 0, 1, {{0, 0}, {1, 1}, {2, 2}}},
      {"pitch bend in 14 bits", kBend, {0, 0}, {100, 16383}, 50, 1, {{0, 0}, {50, 8192}, {100, 16383}}},
      {"programs", kProgram, {0, 5}, {10, 5}, 10, 1, {{0, 5}, {10, 5}}},
  };
  for (const Case& c : cases) {
    // A new song for each case, since the expected points start from the fixture's three.
    Fixture f;
    EXPECT_EQ(DrawLaneLine(f.song, f.sequence, c.lane, -1, c.from, c.to, c.step), c.result) << c.name;
    EXPECT_EQ(f.Of(c.lane), c.after) << c.name;
    EXPECT_EQ(f.Of({LaneKind::Controller, 7}), (Points{{100, 99}})) << c.name << ": other lanes untouched";
    EXPECT_EQ(f.Of(kKey, 60), (Points{{50, 44}})) << c.name;
  }
  // A key pressure line needs the key; it draws that key's pressures only.
  Fixture f;
  EXPECT_EQ(DrawLaneLine(f.song, f.sequence, kKey, -1, {0, 1}, {10, 1}, 10), 0);
  // The step is longer than the line, so only its two ends are drawn. The second falls on tick 50,
  // where key 60 has its pressure, which must stay.
  EXPECT_EQ(DrawLaneLine(f.song, f.sequence, kKey, 62, {0, 1}, {50, 1}, 100), 1);
  EXPECT_EQ(f.Of(kKey, 62), (Points{{0, 1}, {50, 1}}));
  EXPECT_EQ(f.Of(kKey, 60), (Points{{50, 44}}));
}

TEST(ControllerLane, SpansMoveScaleThinAndDelete) {
  enum class Op { Move, Scale, Thin, Delete };
  struct Case {
    const char* name;
    Op op;
    int first, last, a, b;  // a, b: delta ticks and values, percent, or tolerance
    // 0 means the lane is unchanged, whether the edit was refused, found no points or had no
    // effect.
    int result;
    Points after;
  };
  // A move that would take a point out of the sequence is refused whole: 200 + 1720 = 1920 is one
  // past the last tick, 1919. Values are clamped instead: 30 at 500 percent would be 150 and
  // becomes 127. Thinning drops a point that differs by less than the tolerance, so 20 after 10
  // goes at 11 but stays at 10. Ends given in reverse order name the same span.
  const Case cases[] = {
      {"move later and up", Op::Move, 100, 200, 50, 5, 1, {{0, 10}, {150, 25}, {250, 35}}},
      {"move values clamp", Op::Move, 0, 200, 0, 120, 1, {{0, 127}, {100, 127}, {200, 127}}},
      {"move before the start: none", Op::Move, 0, 100, -1, 0, 0, {{0, 10}, {100, 20}, {200, 30}}},
      {"move past the end: none", Op::Move, 200, 200, 1720, 0, 0, {{0, 10}, {100, 20}, {200, 30}}},
      {"move an empty span", Op::Move, 300, 400, 10, 10, 0, {{0, 10}, {100, 20}, {200, 30}}},
      {"scale to half", Op::Scale, 0, 200, 50, 0, 1, {{0, 5}, {100, 10}, {200, 15}}},
      {"scale up clamps", Op::Scale, 100, 200, 500, 0, 1, {{0, 10}, {100, 100}, {200, 127}}},
      {"scale by 100 changes nothing", Op::Scale, 0, 200, 100, 0, 0, {{0, 10}, {100, 20}, {200, 30}}},
      {"thin within 11", Op::Thin, 0, 200, 11, 0, 1, {{0, 10}, {200, 30}}},
      {"thin within 10 keeps steps of 10", Op::Thin, 0, 200, 10, 0, 0, {{0, 10}, {100, 20}, {200, 30}}},
      {"delete a span", Op::Delete, 50, 150, 0, 0, 1, {{0, 10}, {200, 30}}},
      {"delete backwards span", Op::Delete, 200, 100, 0, 0, 1, {{0, 10}}},
      {"delete nothing", Op::Delete, 300, 400, 0, 0, 0, {{0, 10}, {100, 20}, {200, 30}}},
  };
  for (const Case& c : cases) {
    Fixture f;
    const int result = c.op == Op::Move    ? MoveLaneSpan(f.song, f.sequence, kModulation, -1, c.first, c.last, c.a, c.b)
                       : c.op == Op::Scale ? ScaleLaneSpan(f.song, f.sequence, kModulation, -1, c.first, c.last, c.a)
                       : c.op == Op::Thin  ? ThinLaneSpan(f.song, f.sequence, kModulation, -1, c.first, c.last, c.a)
                                           : DeleteLaneSpan(f.song, f.sequence, kModulation, -1, c.first, c.last);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(f.Of(kModulation), c.after) << c.name;
    EXPECT_EQ(f.Of({LaneKind::Controller, 7}), (Points{{100, 99}})) << c.name;
    // The controller index follows: one entry per control change of the track, with its value.
    EXPECT_EQ(f.IndexEntries(), static_cast<int>(c.after.size()) + 1) << c.name;
    for (const CObjectEvent* e = f.sequence->firstEvent; e; e = e->next) {
      if (e->GetStatus() != kStatusControlChange) continue;
      const auto* change = static_cast<const CObjectEventControlChange*>(e);
      // ASSERT, because the next lines read through this pointer.
      ASSERT_NE(change->indexEntry, nullptr) << c.name;
      EXPECT_EQ(change->indexEntry->tick, e->tick) << c.name;
      EXPECT_EQ(change->indexEntry->data2, change->value) << c.name;
    }
  }
}

// Scaling works on the distance from the centre, 8192, not from 0. At 50 percent 0 becomes 8192 -
// 4096 = 4096, and 16383, which is 8191 above, becomes 12288 after rounding. The centre itself
// does not move.
TEST(ControllerLane, PitchBendScalesAboutItsRest) {
  Fixture f;
  ASSERT_EQ(DrawLaneLine(f.song, f.sequence, kBend, -1, {0, 0}, {100, 16383}, 50), 1);
  ASSERT_EQ(ScaleLaneSpan(f.song, f.sequence, kBend, -1, 0, 100, 50), 1);
  EXPECT_EQ(f.Of(kBend), (Points{{0, 4096}, {50, 8192}, {100, 12288}}));
}

// A gesture is one step: undo takes the lane back to what it was, redo does it again.
TEST(ControllerLane, AGestureIsOneUndoStep) {
  Fixture f;
  const Points before = f.Of(kModulation);
  const int events = f.Count();
  f.song.history.BeginStep(f.song, "Contr\xF4leur");
  // Touched before the first line is drawn, while the sequence still has the events that undo must
  // bring back.
  f.song.history.TouchSequence(f.sequence);
  DrawLaneLine(f.song, f.sequence, kModulation, -1, {0, 0}, {300, 90}, 30);
  DrawLaneLine(f.song, f.sequence, kModulation, -1, {300, 90}, {600, 0}, 30);
  f.song.history.EndStep(f.song);
  const Points drawn = f.Of(kModulation);
  // Each line has 11 points, from 0 to 300 and from 300 to 600 in steps of 30. The second replaces
  // the shared point at 300, which leaves 21, and the fixture's points at 0, 100 and 200 are gone.
  ASSERT_EQ(drawn.size(), 21u);
  ASSERT_EQ(f.song.history.StepCount(), 1u);
  ASSERT_EQ(f.song.history.Undo(f.song), 1);
  EXPECT_EQ(f.Of(kModulation), before);
  // The total shows that undo also removed the drawn events and did not only restore the old ones.
  EXPECT_EQ(f.Count(), events);
  ASSERT_EQ(f.song.history.Redo(f.song), 1);
  EXPECT_EQ(f.Of(kModulation), drawn);
}

}  // namespace
