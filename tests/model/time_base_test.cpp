#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "song_test_support.h"
#include "views/arrangement/arrangement_geometry.h"
#include "views/arrangement/sequence_drag.h"

namespace {

// The song's conversions take a tick position one way and milliseconds the other; neither takes
// a bare integer, nor a tick distance for a position.
template <class T>
concept TimesTick = requires(const CSong& song, T t) { song.TickToMs(t); };
template <class T>
concept TicksTime = requires(const CSong& song, T t) { song.MsToTick(t); };
static_assert(TimesTick<TickPosition> && !TimesTick<int> && !TimesTick<TickLength>);
static_assert(TicksTime<Milliseconds> && !TicksTime<int> && !TicksTime<Microseconds>);

std::string Position(const CSong& song, int tick) {
  char out[16];
  song.FormatPosition(tick, out);
  return out;
}

void SetSignature(CSong& song, int tick, uint8_t numerator, uint8_t power) {
  const uint8_t bytes[4] = {numerator, power, 24, 8};
  ASSERT_EQ(song.SetTimeSignature(tick, bytes), 1);
}

TEST(Positions, FourFour) {
  CSong song;
  song.Reset();
  const std::pair<int, const char*> cases[] = {
      {0, "0001.01.000"}, {479, "0001.01.479"}, {1919, "0001.04.479"}, {1920, "0002.01.000"}, {228480, "0120.01.000"}};
  for (const auto& [tick, text] : cases) EXPECT_EQ(Position(song, tick), text) << tick;
  EXPECT_EQ(song.TickToBar(1919), 0);
  EXPECT_EQ(song.TickToBar(1920), 1);
  song.FormatPosition(0, nullptr);
}

TEST(Positions, ThreeFourFromBarFour) {
  CSong song;
  song.Reset();
  SetSignature(song, 4 * 1920, 3, 2);
  ASSERT_NE(song.lists.signatureTail, song.lists.signatureHead);
  EXPECT_EQ(song.lists.signatureTail->bar, 4);
  EXPECT_EQ(song.lists.signatureTail->tick, 7680);
  EXPECT_EQ(song.TickToBar(9120), 5);
  EXPECT_EQ(Position(song, 9120), "0006.01.000");
  EXPECT_EQ(Position(song, 7679), "0004.04.479");
  EXPECT_EQ(Position(song, 8640), "0005.03.000");
  EXPECT_EQ(song.PreviousBarTick(7680), 5760);
  EXPECT_EQ(song.NextBarTick(7680), 9120);
  EXPECT_EQ(song.PreviousBarTick(9120), 7680);
  uint8_t out[4];
  song.GetTimeSignatureAt(7679, out);
  EXPECT_EQ(out[0], 4);
  song.GetTimeSignatureAt(7680, out);
  EXPECT_EQ(out[0], 3);
}

TEST(Positions, SixEightAndSignatureReplacement) {
  CSong song;
  song.Reset();
  SetSignature(song, 0, 6, 3);  // replaces the 4/4 of bar 0
  EXPECT_EQ(song.lists.signatureHead, song.lists.signatureTail);
  EXPECT_EQ(Position(song, 1200), "0001.06.000");
  EXPECT_EQ(Position(song, 1440), "0002.01.000");
  EXPECT_EQ(song.NextBarTick(0), 1440);

  // A later change of an earlier signature moves the ticks of the following ones.
  SetSignature(song, 2 * 1440, 4, 2);  // bar 2 at 2880
  EXPECT_EQ(song.lists.signatureTail->tick, 2880);
  SetSignature(song, 0, 2, 2);  // bar 0 becomes 2/4: bar 2 now starts at 1920
  EXPECT_EQ(song.lists.signatureTail->bar, 2);
  EXPECT_EQ(song.lists.signatureTail->tick, 1920);
}

TEST(BarStepping, NextAndPreviousInFourFour) {
  CSong song;
  song.Reset();
  const std::pair<int, int> previous[] = {{2000, 1920}, {1920, 0}, {0, 0}, {1, 0}, {3840, 1920}};
  for (const auto& [tick, answer] : previous) EXPECT_EQ(song.PreviousBarTick(tick), answer) << tick;
  const std::pair<int, int> next[] = {{0, 1920}, {1919, 1920}, {1920, 3840}};
  for (const auto& [tick, answer] : next) EXPECT_EQ(song.NextBarTick(tick), answer) << tick;
}

TEST(BarStepping, BarsOfFractionalLengthAlwaysMoveAndAgreeWithTheText) {
  // Each bar starts on the first whole tick at or after its exact place: the steps move
  // every time, TickToBar and the position text both count the bar from there, and the text
  // reads the bar's first beat at its first tick.
  struct Case {
    int ticksPerQuarter;
    uint8_t numerator, power;
    int secondBarStart;  // exact bar length rounded up
  };
  const Case cases[] = {{25, 1, 3, 13}, {120, 5, 6, 38}, {7, 3, 4, 6}, {480, 4, 2, 1920}};
  for (const Case& c : cases) {
    CSong song;
    song.Reset();
    ASSERT_EQ(song.SetTicksPerQuarter(c.ticksPerQuarter), 1);
    SetSignature(song, 0, c.numerator, c.power);
    const std::string name = std::to_string(c.ticksPerQuarter) + " " + std::to_string(c.numerator) + "/" +
                             std::to_string(1 << c.power);
    EXPECT_EQ(song.NextBarTick(0), c.secondBarStart) << name;
    int start = 0;
    for (int bar = 0; bar < 40; ++bar) {
      const int next = song.NextBarTick(start);
      ASSERT_GT(next, start) << name << " bar " << bar;
      EXPECT_EQ(song.NextBarTick(next - 1), next) << name << " bar " << bar;
      EXPECT_EQ(song.PreviousBarTick(next), start) << name << " bar " << bar;
      EXPECT_EQ(song.PreviousBarTick(next - 1), next - 1 > start ? start : song.PreviousBarTick(start)) << name;
      EXPECT_EQ(song.TickToBar(next), bar + 1) << name;
      EXPECT_EQ(song.TickToBar(next - 1), bar) << name;
      char text[16];
      std::snprintf(text, sizeof text, "%04d.01.000", bar + 2);
      EXPECT_EQ(Position(song, next), text) << name;
      std::snprintf(text, sizeof text, "%04d.", bar + 1);
      EXPECT_EQ(Position(song, next - 1).substr(0, 5), text) << name;
      start = next;
    }
  }
}

TEST(BarStepping, AFractionalSignatureHandsOverToTheNextOneAtItsTick) {
  // 1/8 at 25 ticks per quarter is 12.5 ticks a bar; bar 3 would start at tick 38, but the
  // 4/4 placed there takes its tick from the signature arithmetic, which truncates: 37.
  CSong song;
  song.Reset();
  ASSERT_EQ(song.SetTicksPerQuarter(25), 1);
  SetSignature(song, 0, 1, 3);
  SetSignature(song, 38, 4, 2);
  ASSERT_EQ(song.lists.signatureTail->bar, 3);
  ASSERT_EQ(song.lists.signatureTail->tick, 37);
  const std::pair<int, int> next[] = {{0, 13}, {13, 25}, {25, 37}, {36, 37}, {37, 137}};
  for (const auto& [tick, answer] : next) EXPECT_EQ(song.NextBarTick(tick), answer) << tick;
  const std::pair<int, int> previous[] = {{137, 37}, {37, 25}, {25, 13}, {13, 0}, {12, 0}};
  for (const auto& [tick, answer] : previous) EXPECT_EQ(song.PreviousBarTick(tick), answer) << tick;
  EXPECT_EQ(Position(song, 36), "0003.01.011");
  EXPECT_EQ(Position(song, 37), "0004.01.000");
}

TEST(Milliseconds, TwoTemposBothWays) {
  CSong song;
  song.Reset();
  song.SetTempo(1920, 60);
  const std::pair<int, int> cases[] = {{0, 0}, {480, 500}, {1920, 2000}, {2400, 3000}, {2880, 4000}};
  for (const auto& [tick, ms] : cases) {
    EXPECT_EQ(song.TickToMs(TickPosition(tick)).count(), ms) << tick;
    EXPECT_EQ(song.MsToTick(Milliseconds(ms)).value(), tick) << ms;
  }
  EXPECT_EQ(song.MsToTick(Milliseconds(2500)).value(), 2160);
  EXPECT_EQ(song.TickToMs(TickPosition(1)).count(), 1);  // 1.04 ms truncated
}

TEST(Milliseconds, EmptyTempoListIs120) {
  CSong song;  // never reset: no tempo points
  EXPECT_EQ(song.TickToMs(TickPosition(480)).count(), 500);
  EXPECT_EQ(song.TickToMs(TickPosition(57600)).count(), 60000);
  EXPECT_EQ(song.MsToTick(Milliseconds(60000)).value(), 57600);
}

TEST(CheckBeat, FlagsBeatsAndBarsOnQuarterBoundaries) {
  CSong song;
  song.Reset();
  for (int tick = 0; tick <= 2400; tick += 10) {
    const int expected = tick == 1920 ? 2 : (tick == 480 || tick == 960 || tick == 1440 || tick == 2400) ? 1 : 0;
    ASSERT_EQ(song.CheckBeat(tick), expected) << tick;
  }
  // The memory is kept: starting over from 0 gives no click at the first boundary.
  for (int tick = 0; tick < 480; tick += 10) song.CheckBeat(tick);
  EXPECT_EQ(song.CheckBeat(480), 0);
}

TEST(ZeroResolution, NeverDividesByZero) {
  CSong song;
  song.Reset();
  song.SetTempo(960, 60);
  EXPECT_EQ(song.SetTicksPerQuarter(0), 0);  // refused by the setter
  EXPECT_EQ(song.GetTicksPerQuarter(), 480);
  song.params.ticksPerQuarter = 0;  // as a damaged file may leave it
  EXPECT_EQ(song.TickToMs(TickPosition(1000)).count(), 0);
  EXPECT_EQ(song.MsToTick(Milliseconds(1000)).value(), 0);
  EXPECT_EQ(song.TickToBar(1000), 0);
  EXPECT_EQ(Position(song, 1000), "0001.01.000");
  EXPECT_EQ(song.NextBarTick(1000), 1000);
  EXPECT_EQ(song.PreviousBarTick(1000), 1000);
  EXPECT_EQ(song.CheckBeat(1000), 0);
  song.RecomputeSignatureTicks();
  EXPECT_EQ(ArrangementGeometry(song).XToTick(100), 0);
  EXPECT_EQ(SequenceDrag::CreateSequenceAt(song, 100, 10), 0);
  EXPECT_EQ(SequenceDrag::ResizeSelected(song, 100), 0);

  // Resolutions so small that a 64th-note beat has no whole tick: 4/64 at 4 ticks per
  // quarter is a bar of one tick, and the text still counts bars.
  song.params.ticksPerQuarter = 4;
  SetSignature(song, 0, 4, 6);
  EXPECT_EQ(Position(song, 10), "0011.01.000");
  EXPECT_EQ(song.CheckBeat(3), 0);
}

TEST(BadSignatures, AreRefusedAndDamagedOnesAreReadSafely) {
  CSong song;
  song.Reset();
  song.SetModified(0);
  const uint8_t zeroNumerator[4] = {0, 2, 24, 8};
  const uint8_t hugePower[4] = {4, 200, 24, 8};
  EXPECT_EQ(song.SetTimeSignature(1920, zeroNumerator), 0);
  EXPECT_EQ(song.SetTimeSignature(1920, hugePower), 0);
  EXPECT_EQ(song.SetTimeSignature(1920, nullptr), 0);
  EXPECT_EQ(song.SetTimeSignature(-1, zeroNumerator), 0);
  EXPECT_EQ(song.GetModified(), 0);
  EXPECT_EQ(song.lists.signatureHead, song.lists.signatureTail);

  // A signature event written directly (as a loader might) with bytes no shift can take.
  song.lists.signatureHead->SetSignature(0, 250, 24, 8);
  song.RecomputeSignatureTicks();
  EXPECT_EQ(song.TickToBar(1920 * 64), 4096);  // read as 1/64: a bar of 30 ticks
  EXPECT_EQ(song.NextBarTick(0), 30);
  EXPECT_EQ(Position(song, 45), "0002.01.015");
}

}  // namespace
