#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/midi_message.h"
#include "engine/platform/builtin_synth.h"
#include "engine/platform/recording_ports.h"
#include "engine/platform/sounding_notes.h"
#include "engine/platform/thread_timer_service.h"

using namespace std::chrono_literals;

TEST(SoundingNotes, EachStartedNoteGetsItsOwnNoteOff) {
  SoundingNotes notes;
  notes.Track(PackMessage(0x90, 60, 100));
  notes.Track(PackMessage(0x90, 60, 100));  // the same key struck twice
  notes.Track(PackMessage(0x95, 61, 100));
  notes.Track(PackMessage(0x92, 62, 100));
  notes.Track(PackMessage(0x82, 62, 0));    // ended by a note-off
  notes.Track(PackMessage(0x93, 63, 100));
  notes.Track(PackMessage(0x93, 63, 0));    // ended by velocity 0
  notes.Track(PackMessage(0x84, 64, 0));    // an off without an on changes nothing
  auto offs = notes.TakeNoteOffs();
  EXPECT_EQ(offs, (std::vector<uint32_t>{PackMessage(0x80, 60), PackMessage(0x80, 60), PackMessage(0x85, 61)}));
  EXPECT_TRUE(notes.TakeNoteOffs().empty());
}

TEST(RecordingPorts, ResetEndsSoundingNotesThenSilencesEveryChannel) {
  RecordingMidiPorts ports;
  auto out = ports.OpenOutput(0);
  ASSERT_TRUE(out);
  out->Send(PackMessage(0x91, 40, 90));
  out->Reset();
  auto sent = ports.Sent();
  ASSERT_EQ(sent.size(), 1u + 1u + 1u + 48u);
  EXPECT_TRUE(sent[1].reset);
  EXPECT_EQ(sent[2].message, PackMessage(0x81, 40));
  for (uint32_t c = 0; c < 16; ++c) {
    EXPECT_EQ(sent[3 + 3 * c].message, PackMessage(0xB0 + c, 64, 0));
    EXPECT_EQ(sent[4 + 3 * c].message, PackMessage(0xB0 + c, 120, 0));
    EXPECT_EQ(sent[5 + 3 * c].message, PackMessage(0xB0 + c, 123, 0));
  }
}

TEST(ThreadTimerService, CallbacksRunOneAtATimeOnAbsoluteDeadlines) {
  ThreadTimerService timers(ThreadTimerService::Priority::Normal);
  std::atomic<int> inside{0}, overlap{0}, periodic{0}, oneShot{0};
  auto guard = [&](std::atomic<int>& counter) {
    if (inside.fetch_add(1) != 0) ++overlap;
    std::this_thread::sleep_for(200us);
    ++counter;
    inside.fetch_sub(1);
  };
  auto start = std::chrono::steady_clock::now();
  TimerId a = timers.StartPeriodic(5ms, 1, [&] { guard(periodic); });
  TimerId b = timers.StartPeriodic(5ms, 1, [&] { guard(periodic); });
  TimerId c = timers.StartOneShot(20ms, 1, [&] { guard(oneShot); });
  ASSERT_TRUE(a && b && c);
  std::this_thread::sleep_for(500ms);
  timers.Kill(a);
  timers.Kill(b);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(overlap.load(), 0);
  EXPECT_EQ(oneShot.load(), 1);
  // Two timers of 5 ms: the count follows the elapsed time (a loaded machine may make the
  // thread skip a few periods, never run extra ones).
  int expected = static_cast<int>(2 * elapsed / 5);
  EXPECT_GE(periodic.load(), expected / 2);
  EXPECT_LE(periodic.load(), expected + 2);
  int after = periodic.load();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(periodic.load(), after) << "killed timers do not run";
}

TEST(ThreadTimerService, KillWaitsForTheRunningCallbackAndReArmKeepsTheGrid) {
  ThreadTimerService timers(ThreadTimerService::Priority::Normal);
  std::atomic<bool> entered{false}, finished{false};
  TimerId id = timers.StartOneShot(1ms, 1, [&] {
    entered = true;
    std::this_thread::sleep_for(40ms);
    finished = true;
  });
  while (!entered.load()) std::this_thread::sleep_for(1ms);
  timers.Kill(id);
  EXPECT_TRUE(finished.load());

  // A one-shot re-armed from its own callback keeps 10 ms steps even though each run takes 3 ms.
  std::vector<std::chrono::steady_clock::time_point> runs;
  std::atomic<int> count{0};
  std::function<void()> tick = [&] {
    runs.push_back(std::chrono::steady_clock::now());
    std::this_thread::sleep_for(3ms);
    if (++count < 30) timers.StartOneShot(10ms, 1, tick);
  };
  timers.StartOneShot(10ms, 1, tick);
  while (count.load() < 30) std::this_thread::sleep_for(5ms);
  // On the grid a late run makes one step longer and the next shorter, so the median step stays
  // 10 ms however loaded the machine is; relative re-arming would make every step 13 ms.
  std::vector<double> steps;
  for (size_t i = 1; i < runs.size(); ++i)
    steps.push_back(std::chrono::duration_cast<std::chrono::microseconds>(runs[i] - runs[i - 1]).count() / 1000.0);
  std::sort(steps.begin(), steps.end());
  const double median = steps[steps.size() / 2];
  EXPECT_GE(median, 9.0);
  EXPECT_LT(median, 11.5);
}

TEST(BuiltinSynth, RendersANoteAndIsSilentAfterReset) {
  BuiltinSynthOptions options;
  options.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  options.audioDriver = "no-such-driver";  // render by hand, without an audio server
  auto synth = BuiltinSynthPort::Open(options);
  ASSERT_TRUE(synth);
  synth->WaitUntilReady();
  ASSERT_EQ(synth->HasSoundFont(), 1);
  EXPECT_EQ(synth->AudioDriver(), "");
  auto peak = [&](int frames) {
    std::vector<int16_t> samples(2 * frames);
    EXPECT_EQ(synth->Render(samples.data(), frames), 1);
    int best = 0;
    for (int16_t s : samples) best = std::max(best, std::abs(static_cast<int>(s)));
    return best;
  };
  constexpr int kDither = 8;  // the 16-bit output is dithered: silence is a few units
  EXPECT_LT(peak(4410), kDither);
  synth->Send(PackMessage(0xC0, 0));
  synth->Send(PackMessage(0x90, 60, 110));
  EXPECT_GT(peak(8820), 1000);
  synth->Reset();
  peak(44100);  // voices stop at once; let the reverb tail die away
  EXPECT_LT(peak(4410), kDither);

  // Without a soundfont it still takes every message, silently.
  options.soundFont = "/nonexistent/none.sf2";
  auto mute = BuiltinSynthPort::Open(options);
  ASSERT_TRUE(mute);
  mute->WaitUntilReady();
  EXPECT_EQ(mute->HasSoundFont(), 0);
  mute->Send(PackMessage(0x90, 60, 110));
  std::vector<int16_t> samples(2 * 4410);
  mute->Render(samples.data(), 4410);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) < kDither; }));
}

TEST(BuiltinSynth, SaysWhatKeepsItSilentAndTriesTheServerAgain) {
  // A JACK server of a name nobody runs: the one audio driver allowed finds no server.
  setenv("JACK_DEFAULT_SERVER", ("quorla-absent-" + std::to_string(::getpid())).c_str(), 1);
  BuiltinSynthOptions options;
  options.audioDriver = "jack";
  options.soundFont = "/nonexistent/none.sf2";
  auto noFont = BuiltinSynthPort::Open(options);
  ASSERT_TRUE(noFont);
  EXPECT_EQ(noFont->WaitUntilReady(), 0);
  EXPECT_EQ(noFont->CannotSound(), SoundProblem::NoSoundFont) << "the soundfont is told first";

  options.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  auto noServer = BuiltinSynthPort::Open(options);
  ASSERT_TRUE(noServer);
  EXPECT_EQ(noServer->WaitUntilReady(), 0);
  EXPECT_EQ(noServer->CannotSound(), SoundProblem::NoAudioServer);
  noServer->RetrySound();  // tries at once, then no more often than every two seconds
  noServer->RetrySound();
  noServer->WaitUntilReady();
  EXPECT_EQ(noServer->CannotSound(), SoundProblem::NoAudioServer);
  unsetenv("JACK_DEFAULT_SERVER");
}

TEST(BuiltinSynth, TimedMessagesStartOnTheirSampleNotAtTheBlockStart) {
  BuiltinSynthOptions options;
  options.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  options.audioDriver = "no-such-driver";
  auto synth = BuiltinSynthPort::Open(options);
  ASSERT_TRUE(synth);
  synth->WaitUntilReady();
  ASSERT_EQ(synth->HasSoundFont(), 1);
  synth->BeginTimedRendering();
  EXPECT_GT(synth->SchedulingLeadUs().count(), 0);
  // Short clicks (woodblock) at times that fall anywhere inside 256-frame blocks.
  const int64_t t0 = 5'000'000;
  const double due[] = {100'000.0, 201'370.0, 302'910.0, 404'450.0, 505'020.0, 606'660.0, 707'111.0, 808'880.0};
  synth->SendAt(PackMessage(0xC9, 0), Microseconds(t0));
  for (double d : due) {
    synth->SendAt(PackMessage(0x99, 76, 120), Microseconds(t0 + static_cast<int64_t>(d)));
    synth->SendAt(PackMessage(0x89, 76, 0), Microseconds(t0 + static_cast<int64_t>(d) + 30'000));
  }
  const int rate = BuiltinSynthPort::kSampleRate, block = BuiltinSynthPort::kPeriodFrames;
  std::vector<float> left(rate), right(rate);
  for (int at = 0; at + block <= rate; at += block)
    synth->RenderBlock(left.data() + at, right.data() + at, block, t0 + static_cast<int64_t>(at * 1e6 / rate));
  // Onset: the first sample above a threshold after a stretch of silence.
  std::vector<double> onsets;
  int quiet = 0;
  for (int i = 0; i < rate; ++i) {
    const bool loud = std::abs(left[i]) + std::abs(right[i]) > 0.01f;
    if (loud && quiet > 2000) onsets.push_back(i * 1e6 / rate);
    quiet = loud ? 0 : quiet + 1;
  }
  ASSERT_EQ(onsets.size(), std::size(due));
  // Relative to the first, each within 16 frames (0.36 ms: two notes each up to 8 frames off
  // their sample), where one synthesizer's 64-frame blocks give up to 1.45 ms and starting each
  // message at its period's start 5.8 ms.
  double worst = 0;
  for (size_t i = 1; i < onsets.size(); ++i) {
    const double error = (onsets[i] - onsets[0]) - (due[i] - due[0]);
    worst = std::max(worst, std::abs(error));
    EXPECT_LE(std::abs(error), 16 * 1e6 / rate + 60) << i;
  }
  RecordProperty("worst_onset_error_us", std::to_string(worst));
}

TEST(ThreadTimerService, TimersAddedWhileTheThreadSleepsAllRunInDeadlineOrder) {
  ThreadTimerService timers(ThreadTimerService::Priority::Normal);
  std::mutex mutex;
  std::vector<int> order;
  auto record = [&](int n) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(n);
  };
  timers.StartOneShot(150ms, 1, [&] { record(1000); });  // the thread now sleeps towards 150 ms
  std::this_thread::sleep_for(5ms);
  for (int i = 0; i < 64; ++i) timers.StartOneShot(Milliseconds(10 + i), 1, [&, i] { record(i); });
  std::this_thread::sleep_for(250ms);
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(order.size(), 65u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(order.back(), 1000);
}
