// Staggered synthesizer instances: notes start within a few frames of their own frame, also
// after the silence the mixer skips without rendering.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/midi_message.h"
#include "engine/platform/staggered_synth.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPeriod = 256;

// The first frame of each sound after 100 ms below the threshold.
std::vector<int64_t> Onsets(const std::vector<float>& left, const std::vector<float>& right) {
  std::vector<int64_t> onsets;
  int64_t quietSince = 0;
  for (size_t f = 0; f < left.size(); ++f) {
    if (std::fabs(left[f]) + std::fabs(right[f]) <= 0.002f) continue;
    if (static_cast<int64_t>(f) - quietSince >= kRate / 10) onsets.push_back(static_cast<int64_t>(f));
    quietSince = static_cast<int64_t>(f) + 1;
  }
  return onsets;
}

}  // namespace

TEST(StaggeredSynthTest, NotesStartWithinAQuarterBlockOfTheirFrameAlsoAfterSkippedSilence) {
  StaggeredSynthOptions options;
  options.sampleRate = kRate;
  StaggeredSynth synth(options);
  ASSERT_TRUE(synth.Made());
  ASSERT_EQ(synth.LoadSoundFont(QUORLA_TEST_SOUNDFONT), 1);
  // A dry wood block: a short burst, then true silence.
  synth.ApplyNow(PackMessage(0xC0, 115));
  synth.ApplyNow(PackMessage(0xB0, 91, 0));
  synth.ApplyNow(PackMessage(0xB0, 93, 0));
  // Frames at every phase inside the synthesizer's 64-frame blocks; the long gap lets the mixer
  // skip silence, which must keep the instances' blocks where they were.
  std::vector<int64_t> due;
  for (int64_t i = 0; i < 10; ++i) due.push_back(4410 + i * 17640 + (i < 5 ? 0 : 3 * kRate) + i * 13);
  const int64_t total = (due.back() + kRate) / kPeriod * kPeriod;
  std::vector<float> left(total), right(total), scratch(2 * kPeriod);
  size_t next = 0;
  for (int64_t at = 0; at < total; at += kPeriod) {
    while (next < due.size() && due[next] < at + kPeriod) {
      synth.Route(FrameIndex(due[next]), PackMessage(0x90, 76, 120));
      synth.Route(FrameIndex(due[next] + 1764), PackMessage(0x80, 76, 0));
      ++next;
    }
    synth.RenderMixed(kPeriod, left.data() + at, right.data() + at, scratch.data());
  }
  EXPECT_GT(synth.SkippedFrames(), kRate);
  const auto onsets = Onsets(left, right);
  ASSERT_EQ(onsets.size(), due.size());
  // Each note is within 8 frames of the nearest boundary of some instance: 16 apart at most.
  for (size_t i = 1; i < due.size(); ++i)
    EXPECT_LE(std::llabs((onsets[i] - onsets[0]) - (due[i] - due[0])), 16 + 2) << i;
}

// The loader opens only a regular file that begins as a soundfont does: a pipe in the settings
// would block it (and a program quitting after it) for good.
TEST(StaggeredSynthTest, ASoundFontThatIsNoRegularSoundFontFileIsRefusedWithoutOpeningIt) {
  const std::string folder = std::filesystem::temp_directory_path() / ("quorla-sf-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  ASSERT_EQ(mkfifo((folder + "/pipe.sf2").c_str(), 0600), 0);
  std::ofstream(folder + "/text.sf2") << "RIFF but no soundfont";
  StaggeredSynthOptions options;
  options.instances = 2;
  StaggeredSynth synth(options);
  ASSERT_TRUE(synth.Made());
  for (const char* name : {"/pipe.sf2", "/text.sf2", "/missing.sf2", ""}) {
    const std::string path = *name ? folder + name : std::string();
    EXPECT_NE(SoundFontProblem(path), nullptr) << path;
    EXPECT_EQ(synth.LoadSoundFont(path), 0) << path;
  }
  EXPECT_EQ(synth.HasSoundFont(), 0);
  EXPECT_EQ(SoundFontProblem(QUORLA_TEST_SOUNDFONT), nullptr);
  std::filesystem::remove_all(folder);
}

// Instances that play the first one's soundfont sound exactly as instances with copies of
// their own, hi-hats choking each other included, and part with it cleanly.
TEST(StaggeredSynthTest, ASharedSoundFontRendersTheSameFrames) {
  auto render = [](bool share) {
    StaggeredSynthOptions options;
    options.sampleRate = kRate;
    options.shareSoundFont = share;
    StaggeredSynth synth(options);
    std::vector<float> left(kRate), right(kRate), scratch(2 * kPeriod);
    if (!synth.Made() || synth.LoadSoundFont(QUORLA_TEST_SOUNDFONT) != 1) return left;
    synth.ApplyNow(PackMessage(0xC0, 0));
    for (int i = 0; i < 8; ++i) {
      synth.Route(FrameIndex(1000 + i * 2205 + i * 5), PackMessage(0x90, 60 + i, 100));
      synth.Route(FrameIndex(1000 + i * 2205 + 3), PackMessage(0x99, i % 2 ? 42 : 46, 110));  // closed and open hi-hat
    }
    for (int at = 0; at + kPeriod <= kRate; at += kPeriod)
      synth.RenderMixed(kPeriod, left.data() + at, right.data() + at, scratch.data());
    left.insert(left.end(), right.begin(), right.end());
    return left;
  };
  const std::vector<float> own = render(false), shared = render(true);
  float peak = 0.0f;
  for (float s : own) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.01f) << "the notes sound";
  EXPECT_EQ(own, shared);
}

// Instances start with a few voices and make the rest before a dense passage could want them:
// chords that hold more voices than the first ones render exactly as with every voice made at
// once, and a sparse passage keeps the first voices.
TEST(StaggeredSynthTest, VoicesMadeOnDemandRenderTheSameFramesAsAWholePolyphony) {
  struct Rendered {
    std::vector<float> frames;
    int voicesAfterOneNote = 0;
    int voicesAtEnd = 0;
  };
  auto render = [](int firstVoices) {
    StaggeredSynthOptions options;
    options.sampleRate = kRate;
    options.shareSoundFont = true;
    options.firstVoices = firstVoices;
    StaggeredSynth synth(options);
    Rendered out;
    std::vector<float> left(kRate), right(kRate), scratch(2 * kPeriod);
    if (!synth.Made() || synth.LoadSoundFont(QUORLA_TEST_SOUNDFONT) != 1) return out;
    synth.ApplyNow(PackMessage(0xC0, 0));
    synth.ApplyNow(PackMessage(0xB0, 64, 127));  // sustain: every voice rings on
    synth.Route(FrameIndex(100), PackMessage(0x90, 60, 100));
    // Three chords of 40 keys, each on one frame, so they all go to one instance.
    for (int chord = 0; chord < 3; ++chord)
      for (int key = 0; key < 40; ++key) synth.Route(FrameIndex(4096 + chord * 8192), PackMessage(0x90, 30 + key + chord, 90));
    for (int at = 0; at + kPeriod <= kRate; at += kPeriod) {
      synth.RenderMixed(kPeriod, left.data() + at, right.data() + at, scratch.data());
      if (at == 2048) out.voicesAfterOneNote = synth.Voices(0) + synth.Voices(1) + synth.Voices(2) + synth.Voices(3);
    }
    for (size_t i = 0; i < synth.Instances(); ++i) out.voicesAtEnd = std::max(out.voicesAtEnd, synth.Voices(i));
    out.frames = left;
    out.frames.insert(out.frames.end(), right.begin(), right.end());
    return out;
  };
  const Rendered whole = render(0), onDemand = render(64);
  float peak = 0.0f;
  for (float s : whole.frames) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.01f) << "the chords sound";
  EXPECT_EQ(whole.voicesAfterOneNote, 4 * 256);
  EXPECT_EQ(onDemand.voicesAfterOneNote, 4 * 64) << "one note leaves the first voices";
  EXPECT_EQ(onDemand.voicesAtEnd, 256) << "the chords made the rest";
  EXPECT_EQ(whole.frames, onDemand.frames);
}
