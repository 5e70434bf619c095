// The offline synthesizer port on a manual clock: each message sounds at its own time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/midi_message.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/offline_synth_port.h"

namespace {

constexpr int kRate = 48000;

struct Rendered {
  std::vector<float> left, right;
  float Level(size_t f) const { return std::max(std::fabs(left[f]), std::fabs(right[f])); }
  // The first frame of each sound after 100 ms below the threshold.
  std::vector<size_t> Onsets(float threshold) const {
    std::vector<size_t> onsets;
    size_t quietSince = 0;
    for (size_t f = 0; f < left.size(); ++f) {
      if (Level(f) <= threshold) continue;
      if (f - quietSince >= kRate / 10) onsets.push_back(f);
      quietSince = f + 1;
    }
    return onsets;
  }
  double Energy(double fromMs, double toMs) const {
    double sum = 0;
    for (size_t f = static_cast<size_t>(fromMs * kRate / 1000); f < static_cast<size_t>(toMs * kRate / 1000); ++f)
      sum += left[f] * left[f] + right[f] * right[f];
    return sum;
  }
};

Rendered RenderTo(OfflineSynthPort& port, double ms) {
  Rendered out;
  port.RenderTo(FrameIndex(static_cast<int64_t>(ms * kRate / 1000)), [&out](const float* l, const float* r, int n) {
    out.left.insert(out.left.end(), l, l + n);
    out.right.insert(out.right.end(), r, r + n);
    return 1;
  });
  return out;
}

OfflineSynthOptions Options(int instances = 4) {
  OfflineSynthOptions options;
  options.soundFont = QUORLA_TEST_SOUNDFONT;
  options.sampleRate = kRate;
  options.instances = instances;
  return options;
}

}  // namespace

TEST(OfflineSynthPortTest, EachMessageSoundsAtItsOwnTimeWhateverTheOrderItArrivedIn) {
  ManualTimerService clock;
  OfflineSynthPort port(Options(), &clock);
  ASSERT_EQ(port.WaitUntilReady(), 1);
  const int64_t origin = clock.NowUs().count();
  port.SetOrigin(Microseconds(origin));
  // A dry wood block, so each note is a short burst after silence.
  port.Send(PackMessage(0xC0, 115));
  port.Send(PackMessage(0xB0, 91, 0));
  port.Send(PackMessage(0xB0, 93, 0));
  auto note = [&](int64_t ms) {
    port.SendAt(PackMessage(0x90, 76, 120), Microseconds(origin + ms * 1000 + 333));
    port.SendAt(PackMessage(0x80, 76, 0), Microseconds(origin + ms * 1000 + 40333));
  };
  note(1350);  // ahead of the clock, given first
  note(550);   // ahead too, given after a later one
  clock.Advance(Milliseconds(700));
  note(150);   // already past on the clock, not rendered yet
  note(1750);  // withdrawn below: still ahead of the clock then
  note(950);
  clock.Advance(Milliseconds(700));
  port.Withdraw();

  const Rendered audio = RenderTo(port, 2100);
  const auto onsets = audio.Onsets(0.001f);
  const double expected[] = {150.333, 550.333, 950.333, 1350.333};
  ASSERT_EQ(onsets.size(), std::size(expected));
  for (size_t i = 0; i < onsets.size(); ++i) EXPECT_NEAR(onsets[i] * 1000.0 / kRate, expected[i], 1.0) << i;
}

TEST(OfflineSynthPortTest, AClosedHiHatCutsAnOpenOneAsInASingleSynthesizer) {
  // Open hi-hat, then closed hi-hat: one exclusive class in General MIDI kits. The two notes go
  // to different instances, yet the open one must stop ringing.
  auto render = [](int instances, bool closed) {
    ManualTimerService clock;
    OfflineSynthPort port(Options(instances), &clock);
    EXPECT_EQ(port.WaitUntilReady(), 1);
    port.SetOrigin(clock.NowUs());
    port.Send(PackMessage(0xB9, 91, 0));
    port.SendAt(PackMessage(0x99, 46, 127), clock.NowUs() + Microseconds(100000));
    if (closed) port.SendAt(PackMessage(0x99, 42, 1), clock.NowUs() + Microseconds(300000));
    return RenderTo(port, 1500);
  };
  const double ringing = render(4, false).Energy(400, 1500);
  const double single = render(1, true).Energy(400, 1500);
  const double shared = render(4, true).Energy(400, 1500);
  ASSERT_GT(ringing, 0.0);
  EXPECT_LT(single, ringing * 0.5) << "the kit has the class at all";
  EXPECT_LT(shared, ringing * 0.5);
  EXPECT_NEAR(shared, single, single * 0.5 + 1e-6);
}

TEST(OfflineSynthPortTest, SystemExclusiveReachesTheSynthesizerAtItsTime) {
  // "General MIDI on" resets the programs: a wood block then sounds as a piano.
  auto render = [](int program, bool reset) {
    ManualTimerService clock;
    OfflineSynthPort port(Options(), &clock);
    EXPECT_EQ(port.WaitUntilReady(), 1);
    const int64_t origin = clock.NowUs().count();
    port.SetOrigin(Microseconds(origin));
    port.Send(PackMessage(0xC0, program));
    const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    if (reset) port.SendSysExAt(gmOn, sizeof gmOn, Microseconds(origin + 100000));
    port.SendAt(PackMessage(0x90, 60, 100), Microseconds(origin + 200000));
    port.SendAt(PackMessage(0x80, 60, 0), Microseconds(origin + 700000));
    return RenderTo(port, 1200).Energy(200, 1200);
  };
  const double block = render(115, false);
  const double piano = render(0, false);
  const double reset = render(115, true);
  ASSERT_GT(piano, 0.0);
  EXPECT_GT(std::fabs(block - piano), piano * 0.2) << "the two instruments tell apart";
  EXPECT_NEAR(reset, piano, piano * 0.05);
}
