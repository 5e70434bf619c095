#include "engine_fixture.h"

namespace {

struct Click {
  uint32_t timeMs;
  uint32_t key;
  uint32_t velocity;
};

}  // namespace

class MetronomeTest : public EngineTest {
protected:
  // Note messages on the click channel, in order.
  std::vector<Click> Clicks() const {
    std::vector<Click> out;
    for (const SentMessage& m : SentWith(0x99)) out.push_back({m.timeMs - 1000, MessageData1(m.message), MessageData2(m.message)});
    return out;
  }
  std::vector<Click> Onsets() const {
    std::vector<Click> out;
    for (const Click& c : Clicks())
      if (c.velocity > 0) out.push_back(c);
    return out;
  }
  // Expects click onsets with these keys, each within two ticks after its due time.
  void ExpectOnsets(const std::vector<std::pair<uint32_t, uint32_t>>& expected) {
    auto onsets = Onsets();
    ASSERT_EQ(onsets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(onsets[i].key, expected[i].second) << i;
      EXPECT_GE(onsets[i].timeMs, expected[i].first) << i;
      EXPECT_LE(onsets[i].timeMs, expected[i].first + 20) << i;
    }
  }
};

TEST_F(MetronomeTest, FourFourClicksEachBeatAndTheBarStartButNotTheFirstTick) {
  song->SetMetronomeOn(1);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(2100);
  ExpectOnsets({{500, 37}, {1000, 37}, {1500, 37}, {2000, 40}});
  auto onsets = Onsets();
  EXPECT_EQ(onsets[0].velocity, 100u);
  EXPECT_EQ(onsets[3].velocity, 110u);
  // Each click is ended one playback tick later by a note-on of velocity 0.
  auto clicks = Clicks();
  for (size_t i = 0; i + 1 < clicks.size(); i += 2) {
    EXPECT_EQ(clicks[i + 1].key, clicks[i].key);
    EXPECT_EQ(clicks[i + 1].velocity, 0u);
    EXPECT_EQ(clicks[i + 1].timeMs, clicks[i].timeMs + 10);
  }
}

TEST_F(MetronomeTest, SixEightClicksOnQuarterBoundariesAndTheBarStart) {
  const uint8_t sixEight[4] = {6, 3, 24, 8};
  song->SetTimeSignature(0, sixEight);
  song->SetMetronomeOn(1);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(1600);
  ExpectOnsets({{500, 37}, {1000, 37}, {1500, 40}});
  EXPECT_EQ(engine->signature[0].load(), 6);
  EXPECT_EQ(engine->signature[1].load(), 3);
}

TEST_F(MetronomeTest, BarClickOffLeavesTheBarStartSilent) {
  song->metronome.barClickOn = 0;
  song->SetMetronomeOn(1);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(2100);
  ExpectOnsets({{500, 37}, {1000, 37}, {1500, 37}});
}

TEST_F(MetronomeTest, SwitchingOffStopsNewClicksButStillEndsTheLastOne) {
  song->SetMetronomeOn(1);
  ASSERT_EQ(engine->Play(RecordMode::kPlayOnly), 1);
  Run(515);  // the first beat click went out at the last tick
  ASSERT_EQ(Onsets().size(), 1u);
  song->SetMetronomeOn(0);
  Run(1600);
  auto clicks = Clicks();
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].velocity, 0u) << "the note-off of the sounding click";
  // Beats detected while off are kept: switching on sounds the pending one at the next tick.
  song->SetMetronomeOn(1);
  Run(10);
  EXPECT_EQ(Onsets().size(), 2u);
}
