// The built-in synthesizer's judgement of its audio stream, on scripted callback times: a
// stream that starts late is starting, not gone; one that ran and stopped is gone.
#include <gtest/gtest.h>

#include "engine/platform/audio_stream_watch.h"

namespace {
constexpr int64_t kPeriodUs = 5805;  // 256 frames at 44.1 kHz

// Callbacks one period apart from `fromUs`; returns the time after the last.
int64_t Callbacks(AudioStreamWatch& watch, int64_t fromUs, int count) {
  for (int i = 0; i < count; ++i) watch.Callback(fromUs + i * kPeriodUs);
  return fromUs + count * kPeriodUs;
}
}  // namespace

TEST(AudioStreamWatch, AStreamThatStartsLateIsStartingNotGone) {
  AudioStreamWatch watch;
  EXPECT_EQ(watch.Judge(0), SoundProblem::NoAudioServer) << "nothing opened";
  watch.Opened(1000000);
  // The server takes the first block, then holds the stream back (1.7 s here).
  watch.Callback(1000100);
  for (int64_t t : {1000100 + AudioStreamWatch::kStallUs + 1, int64_t{2700000}})
    EXPECT_EQ(watch.Judge(t), SoundProblem::Pending) << t;
  // It gets going: as long as fewer periods came than a buffer holds it is still starting.
  int64_t t = Callbacks(watch, 2700000, AudioStreamWatch::kRunningCallbacks - 2);
  EXPECT_EQ(watch.Judge(t), SoundProblem::Pending);
  t = Callbacks(watch, t, 1);
  EXPECT_EQ(watch.Judge(t), SoundProblem::None);
  t = Callbacks(watch, t, 500);
  EXPECT_EQ(watch.Judge(t + AudioStreamWatch::kStallUs - kPeriodUs), SoundProblem::None);
  // Then it stops: the server went away.
  EXPECT_EQ(watch.Judge(t + AudioStreamWatch::kStallUs + 1), SoundProblem::NoAudioServer);
  watch.Closed();
  EXPECT_EQ(watch.Judge(t), SoundProblem::NoAudioServer);
}

TEST(AudioStreamWatch, AStreamThatNeverStartsIsGoneAfterItsStartTime) {
  const struct {
    int callbacks;  // before it stalls
  } cases[] = {{0}, {1}, {AudioStreamWatch::kRunningCallbacks - 1}};
  for (const auto& c : cases) {
    AudioStreamWatch watch;
    watch.Opened(0);
    Callbacks(watch, 0, c.callbacks);
    EXPECT_EQ(watch.Judge(AudioStreamWatch::kStartUs), SoundProblem::Pending) << c.callbacks;
    EXPECT_EQ(watch.Judge(AudioStreamWatch::kStartUs + 1), SoundProblem::NoAudioServer) << c.callbacks;
  }
  // Opened again (the server came back), it starts afresh.
  AudioStreamWatch watch;
  watch.Opened(0);
  Callbacks(watch, 0, 100);
  watch.Closed();
  watch.Opened(60000000);
  EXPECT_EQ(watch.Judge(60000000 + AudioStreamWatch::kStallUs + 1), SoundProblem::Pending);
}
