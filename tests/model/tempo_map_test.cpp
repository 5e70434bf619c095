#include <gtest/gtest.h>

#include <cstdint>

#include "model/tempo_map.h"
#include "model/settings.h"
#include "model/song.h"

namespace {

// The map takes ticks and times only as their own types: a bare integer or the wrong unit does
// not compile, and a time converts only where nothing is lost (milliseconds to microseconds).
template <class T>
concept TakesTickAsTime = requires(const TempoMap& map, T t) { map.TickToUs(t); };
template <class T>
concept TakesAsMilliseconds = requires(const TempoMap& map, T t) { map.MsToTick(t); };
template <class T>
concept TakesAsMicroseconds = requires(const TempoMap& map, T t) { map.UsToNearestTick(t); };
static_assert(TakesTickAsTime<TickPosition> && !TakesTickAsTime<int32_t> && !TakesTickAsTime<TickLength>);
static_assert(TakesAsMilliseconds<Milliseconds> && !TakesAsMilliseconds<Microseconds>);
static_assert(!TakesAsMilliseconds<int64_t> && !TakesAsMilliseconds<TickPosition>);
static_assert(TakesAsMicroseconds<Microseconds> && TakesAsMicroseconds<Milliseconds> && !TakesAsMicroseconds<int64_t>);

// A song with many tempo changes at uneven ticks, some out of the 30-250 range, two on one tick.
void FillTempoMap(CSong& song) {
  int tick = 0;
  for (int i = 0; i < 300; ++i) {
    tick += 37 + (i * 53) % 211;
    song.SetTempo(tick, 20 + (i * 67) % 260);
  }
}

}  // namespace

TEST(TempoMap, BisectionAnswersWhatTheSongsWalkAnswers) {
  Settings settings;
  SetDefaultSettings(settings);
  for (int quarter : {480, 96, 25, 7}) {
    CSong song(&settings);
    song.Reset();
    ASSERT_EQ(song.SetTicksPerQuarter(quarter), 1);
    FillTempoMap(song);
    const TempoMap map = song.BuildTempoMap();
    ASSERT_GT(map.Count(), 200);
    const CObjectMetaEventTempo* first = song.GetLists()->tempoHead;
    ASSERT_NE(first, nullptr);
    for (int tick = -5; tick < 50000; tick += 1 + (tick < 0 ? 0 : tick % 97)) {
      ASSERT_EQ(map.TickToMs(TickPosition(tick)).count(),
                static_cast<uint32_t>(song.TickToMs(TickPosition(tick)).count()))
          << quarter << " tick " << tick;
      ASSERT_EQ(map.TempoAt(TickPosition(tick)), song.GetTempoAt(tick)) << quarter << " tick " << tick;
      const int64_t us = map.TickToUs(TickPosition(tick)).count();
      ASSERT_LE(us / 1000, static_cast<int64_t>(map.TickToMs(TickPosition(tick)).count()));
      ASSERT_GE(us / 1000 + 1, static_cast<int64_t>(map.TickToMs(TickPosition(tick)).count()));
    }
    for (int ms = 0; ms < 200000; ms += 1 + ms % 89)
      ASSERT_EQ(map.MsToTick(Milliseconds(static_cast<uint32_t>(ms))).value(), song.MsToTick(Milliseconds(ms)).value())
          << quarter << " ms " << ms;
  }
}

TEST(TempoMap, EmptyAndNullMapsFollowTheDefaultTempoOrAnswerZero) {
  Settings settings;
  SetDefaultSettings(settings);
  CSong song(&settings);
  song.Reset();
  TempoMap map = song.BuildTempoMap();
  EXPECT_EQ(map.TickToMs(TickPosition(480)).count(), static_cast<uint32_t>(song.TickToMs(TickPosition(480)).count()));
  EXPECT_EQ(map.MsToTick(Milliseconds(1000)).value(), song.MsToTick(Milliseconds(1000)).value());
  map = TempoMap();
  EXPECT_EQ(map.TickToMs(TickPosition(480)).count(), 0u);
  EXPECT_EQ(map.TickToUs(TickPosition(480)).count(), 0);
  EXPECT_EQ(map.MsToTick(Milliseconds(1000)).value(), 0);
  EXPECT_EQ(map.TempoAt(TickPosition(0)), 120);
}

TEST(TempoMap, FractionalTicksAndTimesAreInverseAcrossChanges) {
  Settings settings;
  SetDefaultSettings(settings);
  CSong song(&settings);
  song.Reset();
  FillTempoMap(song);
  TempoMap map = song.BuildTempoMap();
  for (double tick = 0.0; tick < 40000.0; tick += 13.37) {
    const Microseconds us = map.FractionalTickToUs(tick);
    ASSERT_NEAR(map.UsToFractionalTick(us), tick, 0.01) << tick;
  }
  // Whole ticks agree with the integer conversion.
  for (int tick : {0, 1, 479, 480, 12345}) EXPECT_EQ(map.FractionalTickToUs(tick), map.TickToUs(TickPosition(tick)));
}

TEST(TempoMap, AnExactTempoTimesByItsMicrosecondsAndShowsTheNearestWholeBpm) {
  struct Case {
    int32_t us;
    int32_t shownBpm;
    int32_t exactUs;  // 0: kept as a whole BPM
  } cases[] = {
      {500000, 120, 0},        // what 120 BPM writes
      {666666, 90, 0},         // what 90 BPM writes (60000000 / 90, truncated)
      {666667, 90, 666667},    // 90.0 BPM as most writers round it
      {497925, 121, 497925},   // 120.5 BPM
      {240000, 250, 0},        // the fastest whole tempo
      {100000, 250, 0},        // beyond it: clamped as before
      {2000000, 30, 0},
      {5000000, 30, 0},
  };
  for (const Case& c : cases) {
    Settings settings;
    SetDefaultSettings(settings);
    CSong song(&settings);
    song.Reset();
    CObjectMetaEventTempo* tempo = song.GetLists()->tempoHead;
    ASSERT_NE(tempo, nullptr);
    tempo->SetMicrosecondsPerQuarter(c.us);
    song.InvalidateTimeMap();
    EXPECT_EQ(tempo->bpm, c.shownBpm) << c.us;
    EXPECT_EQ(tempo->ExactMicroseconds(), c.exactUs) << c.us;
    const TempoMap map = song.BuildTempoMap();
    EXPECT_EQ(map.TempoAt(TickPosition(0)), c.shownBpm);
    if (c.exactUs) {
      // Ten quarters last ten times the tempo, to the microsecond.
      EXPECT_EQ(map.TickToUs(TickPosition(4800)).count(), 10LL * c.us) << c.us;
      EXPECT_EQ(map.TickToMs(TickPosition(4800)).count(), 10LL * c.us / 1000) << c.us;
      EXPECT_EQ(map.MsToTick(Milliseconds(10LL * c.us / 1000 + 1)).value(), 4800) << c.us;
      EXPECT_EQ(map.UsToNearestTick(Microseconds(10LL * c.us)).value(), 4800) << c.us;
      EXPECT_DOUBLE_EQ(map.MicrosecondsPerQuarterAt(TickPosition(0)).count(), c.us);
      EXPECT_EQ(song.TickToMs(TickPosition(4800)).count(), 10LL * c.us / 1000);
    } else {
      EXPECT_DOUBLE_EQ(map.MicrosecondsPerQuarterAt(TickPosition(0)).count(), 60000000.0 / c.shownBpm);
    }
    // A whole BPM set afterwards (typed, dragged) is whole again.
    tempo->SetBpm(100);
    EXPECT_EQ(tempo->ExactMicroseconds(), 0);
  }
}
