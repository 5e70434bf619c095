/*
 * Checks TempoMap against the song's own conversions between ticks, milliseconds and tempo. Assign
 * fills a map from a song, then both are asked the same questions; a song without added tempos and
 * a null song cover the edges.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/tempo_map.h"
#include "model/settings.h"
#include "model/song.h"

namespace {

// A song with many tempo changes at uneven ticks, some out of the 30-250 range, two on one tick.
void FillTempoMap(CSong& song) {
  int tick = 0;
  for (int i = 0; i < 300; ++i) {
    tick += 37 + (i * 53) % 211;
    // Tempos span 20 to 279: i = 1 gives 87, and i = 4 gives 20 + 268 % 260 = 28, below the usual
    // range.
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
    TempoMap map;
    map.Assign(&song);
    ASSERT_GT(map.Count(), 200);
    const CObjectMetaEventTempo* first = song.GetLists()->tempoHead;
    ASSERT_NE(first, nullptr);
    for (int tick = -5; tick < 50000; tick += 1 + (tick > 0 ? tick % 97 : 0)) {
      ASSERT_EQ(map.TickToMs(tick), static_cast<uint32_t>(song.TickToMs(tick))) << quarter << " tick " << tick;
      ASSERT_EQ(map.TempoAt(tick), song.GetTempoAt(tick)) << quarter << " tick " << tick;
      const int64_t us = map.TickToUs(tick);
      // The millisecond answer may equal the truncated microseconds or be one higher: 1500 us
      // allows 1 or 2 ms.
      ASSERT_LE(us / 1000, static_cast<int64_t>(map.TickToMs(tick)));
      ASSERT_GE(us / 1000 + 1, static_cast<int64_t>(map.TickToMs(tick)));
    }
    for (int ms = 0; ms < 200000; ms += 1 + ms % 89)
      ASSERT_EQ(map.MsToTick(static_cast<uint32_t>(ms)), song.MsToTick(ms)) << quarter << " ms " << ms;
  }
}

TEST(TempoMap, EmptyAndNullMapsFollowTheDefaultTempoOrAnswerZero) {
  Settings settings;
  SetDefaultSettings(settings);
  CSong song(&settings);
  song.Reset();
  TempoMap map;
  map.Assign(&song);
  EXPECT_EQ(map.TickToMs(480), static_cast<uint32_t>(song.TickToMs(480)));
  EXPECT_EQ(map.MsToTick(1000), song.MsToTick(1000));
  // The map is reused on purpose: answers from the first song must not survive a null one.
  map.Assign(nullptr);
  EXPECT_EQ(map.TickToMs(480), 0u);
  EXPECT_EQ(map.TickToUs(480), 0);
  EXPECT_EQ(map.MsToTick(1000), 0);
  EXPECT_EQ(map.TempoAt(0), 120);
}
