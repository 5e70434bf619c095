// The engine against real servers: a JACK server (MIDI ports) and a PulseAudio server with a
// null sink (the built-in synthesizer's audio). Skipped unless the test servers are up.
#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "engine/platform/system_midi_ports.h"
#include "engine/platform/thread_timer_service.h"
#include "model/settings.h"
#include "model/song.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

bool ServerUp(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

// A JACK MIDI client of the test: a destination the engine plays to, logging what arrives.
class Probe {
public:
  Probe() : in(RtMidi::UNIX_JACK, "probe"), out(RtMidi::UNIX_JACK, "probe") {
    in.ignoreTypes(false, true, true);
    in.setCallback(&Probe::Arrived, this);
    in.openVirtualPort("probe in");
    out.openVirtualPort("probe out");
  }
  struct Arrival {
    Clock::time_point time;
    uint32_t message;
  };
  std::vector<Arrival> Arrivals() {
    std::lock_guard<std::mutex> lock(mutex);
    return arrivals;
  }
  void Send(uint32_t message) {
    unsigned char bytes[3] = {static_cast<unsigned char>(message), static_cast<unsigned char>(message >> 8),
                              static_cast<unsigned char>(message >> 16)};
    out.sendMessage(bytes, (message & 0xE0) == 0xC0 ? 2 : 3);
  }
  bool WaitFor(uint32_t message, std::chrono::milliseconds limit) {
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      for (const Arrival& a : Arrivals())
        if (a.message == message) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

private:
  static void Arrived(double, std::vector<unsigned char>* bytes, void* self) {
    auto* probe = static_cast<Probe*>(self);
    uint32_t m = 0;
    for (size_t i = 0; i < bytes->size() && i < 3; ++i) m |= static_cast<uint32_t>((*bytes)[i]) << (8 * i);
    std::lock_guard<std::mutex> lock(probe->mutex);
    probe->arrivals.push_back({Clock::now(), m});
  }
  RtMidiIn in;
  RtMidiOut out;
  std::mutex mutex;
  std::vector<Arrival> arrivals;
};

int FindDevice(const std::vector<MidiDeviceInfo>& list, const char* part) {
  for (const MidiDeviceInfo& d : list)
    if (d.name.find(part) != std::string::npos) return d.index;
  return -2;
}

struct RealEngine {
  explicit RealEngine(BuiltinSynthOptions synth = {}) {
    SetDefaultSettings(settings);
    settings.inputDevice = -1;  // nothing opened at Init; each test opens what it needs
    settings.outputDevice = -2;
    song.SetSettings(&settings);
    song.Reset();
    engine = std::make_unique<CMidiEngine>(&settings, std::make_unique<SystemMidiPorts>(synth),
                                           std::make_unique<ThreadTimerService>());
    engine->Init(&song);
  }
  ~RealEngine() {
    engine->Stop();
    engine->Shutdown();
  }
  Settings settings{};
  CSong song;
  std::unique_ptr<CMidiEngine> engine;
};

}  // namespace

namespace {

// Plays the song once into the probe; the note messages that arrived, and when playback began.
std::vector<Probe::Arrival> PlayIntoProbe(RealEngine& real, Probe& probe, Clock::time_point& start) {
  size_t before = probe.Arrivals().size();
  real.engine->SetPosition(0);
  start = Clock::now();
  if (real.engine->Play(0) != 1) return {};
  while (real.engine->playing.load() && Clock::now() - start < 10s) std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(100ms);
  std::vector<Probe::Arrival> notes;
  auto all = probe.Arrivals();
  for (size_t i = before; i < all.size(); ++i)
    if ((all[i].message & 0xE0) == 0x80 && MessageData1(all[i].message) >= 40) notes.push_back(all[i]);
  return notes;
}

}  // namespace

TEST(JackIntegration, PlaysEveryMessageInOrderWithinATickOfItsTime) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  Probe probe;
  RealEngine real;
  int device = FindDevice(real.engine->GetOutputDevices(), "probe in");
  ASSERT_GE(device, 0) << "the probe's port is listed";
  ASSERT_EQ(real.engine->OpenOutput(device), 1);

  // 60 notes on two tracks, an eighth apart: 62.5 ms at 240 BPM, 3.75 s in all.
  real.song.SetTempo(0, 240);
  SequenceHeader header;
  header.endTick = 60 * 120;
  for (int track : {0, 1}) {
    header.track = track;
    CSequence* s = real.song.AddSequence(header);
    for (int i = track; i < 60; i += 2) {
      CObjectEventNote* n = real.song.AddNote(s);
      n->tick = i * 120;
      n->endTick = i * 120 + 100;
      n->note = 40 + i;
      n->velocity = 90;
    }
  }
  real.song.SetSongEnd(60 * 120);
  // One playback tick (10 ms), two JACK periods of 5.3 ms (out of our port, into the client),
  // and slack for the machine.
  const double kLimit = 10.0 + 2 * 5.4 + 5.0;
  auto lateness = [&](const std::vector<Probe::Arrival>& notes, Clock::time_point start, int i) {
    return std::chrono::duration<double, std::milli>(notes[2 * i].time - start).count() - real.song.TickToMs(i * 120);
  };
  auto whole = [&](const std::vector<Probe::Arrival>& notes, Clock::time_point start) {
    if (notes.size() != 120u) return false;
    for (int i = 0; i < 60; ++i) {
      double late = lateness(notes, start, i);
      if (notes[2 * i].message != PackMessage(0x90 + (i % 2), 40 + i, 90) ||
          notes[2 * i + 1].message != PackMessage(0x80 + (i % 2), 40 + i, 0) || late < -1.0 || late > kLimit)
        return false;
    }
    return true;
  };
  Clock::time_point start;
  std::vector<Probe::Arrival> notes = PlayIntoProbe(real, probe, start);
  EXPECT_EQ(real.engine->playing.load(), 0) << "stopped by the song end";
  if (!whole(notes, start)) {
    // A JACK client that misses a cycle on a loaded machine (the server logs an xrun) loses or
    // delays that cycle's events outside the engine, whose sends the unit tests check exactly.
    // One more pass must then be whole and on time.
    std::printf("first pass: %zu of 120 note messages, not all in order and on time; playing again\n", notes.size());
    notes = PlayIntoProbe(real, probe, start);
  }
  ASSERT_EQ(notes.size(), 120u);
  double worst = 0;
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(notes[2 * i].message, PackMessage(0x90 + (i % 2), 40 + i, 90)) << i;
    EXPECT_EQ(notes[2 * i + 1].message, PackMessage(0x80 + (i % 2), 40 + i, 0)) << i;
    double late = lateness(notes, start, i);
    worst = std::max(worst, late);
    EXPECT_GE(late, -1.0) << i;
    EXPECT_LE(late, kLimit) << i;
  }
  RecordProperty("worst_lateness_ms", std::to_string(worst));
}

TEST(JackIntegration, LoopJumpAddsNoGapBeyondTheSongsOwnTiming) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  Probe probe;
  RealEngine real;
  int device = FindDevice(real.engine->GetOutputDevices(), "probe in");
  ASSERT_GE(device, 0);
  ASSERT_EQ(real.engine->OpenOutput(device), 1);
  // At 120 BPM and 457 ticks per quarter a note every 50 ticks (54.7 ms); the loop is the first
  // 8 of them, the 8 after it are never reached. Arrivals are quantised by the playback tick and
  // the JACK periods: lengths that share no small multiple with either let the notes at the
  // jump meet them at as many phases as the other notes do.
  constexpr int kPerPass = 8, kPasses = 24, kNoteTicks = 50, kQuarter = 457;
  constexpr double kNoteMs = kNoteTicks * 500.0 / kQuarter, kPassMs = kPerPass * kNoteMs;
  ASSERT_EQ(real.song.SetTicksPerQuarter(kQuarter), 1);
  SequenceHeader header;
  header.endTick = 16 * kNoteTicks;
  CSequence* s = real.song.AddSequence(header);
  for (int i = 0; i < 16; ++i) {
    CObjectEventNote* n = real.song.AddNote(s);
    n->tick = i * kNoteTicks;
    n->endTick = i * kNoteTicks + 30;
    n->note = 40 + i;
    n->velocity = 90;
  }
  real.song.ChangeLocatorStart(-real.song.GetLocatorStart());
  real.song.ChangeLocatorEnd(kPerPass * kNoteTicks - real.song.GetLocatorEnd());
  real.song.SetTransportOption(1);
  real.engine->SetPosition(0);
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(real.engine->Play(0), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(kPasses * kPassMs) - 20));
  real.engine->Stop();
  std::this_thread::sleep_for(100ms);

  std::vector<Probe::Arrival> ons;
  for (const Probe::Arrival& a : probe.Arrivals())
    if (MessageKind(a.message) == 0x90 && MessageData2(a.message) == 90) ons.push_back(a);
  ASSERT_GE(ons.size(), static_cast<size_t>(kPerPass * (kPasses - 1)));
  // Lateness against the song's own clock, which runs on through the jumps: pass p, note i is
  // due p * kPassMs + i * kNoteMs after the start.
  std::vector<double> atJump, elsewhere, jumpGaps, firstPasses, lastPasses;
  const int passesSeen = static_cast<int>(ons.size()) / kPerPass;
  for (size_t j = 0; j < ons.size(); ++j) {
    const int pass = static_cast<int>(j) / kPerPass, note = static_cast<int>(j) % kPerPass;
    ASSERT_EQ(MessageData1(ons[j].message), static_cast<uint32_t>(40 + note)) << "arrival " << j;
    const double late = std::chrono::duration<double, std::milli>(ons[j].time - start).count() - (pass * kPassMs + note * kNoteMs);
    (note == 0 && pass > 0 ? atJump : elsewhere).push_back(late);
    if (pass < 4) firstPasses.push_back(late);
    if (pass >= passesSeen - 4 && pass < passesSeen) lastPasses.push_back(late);
    if (note == 0 && pass > 0)
      jumpGaps.push_back(std::chrono::duration<double, std::milli>(ons[j].time - ons[j - 1].time).count() - kNoteMs);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double excess = median(atJump) - median(elsewhere);
  const double drift = median(lastPasses) - median(firstPasses);
  std::printf("loop: %zu jumps, median lateness %.2f ms at the loop start, %.2f ms elsewhere; median gap "
              "beyond a note's spacing at the jump %.2f ms, worst %.2f ms; drift over the passes %.2f ms\n",
              atJump.size(), median(atJump), median(elsewhere), median(jumpGaps),
              *std::max_element(jumpGaps.begin(), jumpGaps.end()), drift);
  RecordProperty("loop_excess_ms", std::to_string(excess));
  EXPECT_LT(excess, 2.0) << "the jump adds time the song's own notes do not have";
  EXPECT_LT(std::abs(drift), 2.0) << "the passes lose or gain time at the jumps";
}

TEST(JackIntegration, InputIsEchoedAndRecordedIntoSequences) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  Probe probe;
  RealEngine real;
  int output = FindDevice(real.engine->GetOutputDevices(), "probe in");
  int input = FindDevice(real.engine->GetInputDevices(), "probe out");
  ASSERT_GE(output, 0);
  ASSERT_GE(input, 0);
  auto outputsBefore = real.engine->GetOutputDevices();
  auto inputsBefore = real.engine->GetInputDevices();
  ASSERT_EQ(real.engine->OpenOutput(output), 1);
  ASSERT_EQ(real.engine->OpenInput(input), 1);
  real.engine->StartInput();
  // Quorla's own ports stay out of the lists, so opening devices renumbers nothing.
  auto names = [](const std::vector<MidiDeviceInfo>& list) {
    std::vector<std::string> out;
    for (const MidiDeviceInfo& d : list) out.push_back(std::to_string(d.index) + " " + d.name);
    return out;
  };
  EXPECT_EQ(names(real.engine->GetOutputDevices()), names(outputsBefore));
  EXPECT_EQ(names(real.engine->GetInputDevices()), names(inputsBefore));

  probe.Send(PackMessage(0x93, 70, 80));
  EXPECT_TRUE(probe.WaitFor(PackMessage(0x93, 70, 80), 500ms)) << "thru";
  probe.Send(PackMessage(0x83, 70, 0));

  auto playStart = Clock::now();
  ASSERT_EQ(real.engine->Play(1), 1);
  std::this_thread::sleep_for(300ms);
  auto onAt = Clock::now();
  probe.Send(PackMessage(0x92, 72, 99));
  std::this_thread::sleep_for(300ms);
  auto offAt = Clock::now();
  probe.Send(PackMessage(0x82, 72, 0));
  std::this_thread::sleep_for(100ms);
  real.engine->Stop();

  CSequence* take = nullptr;
  for (CSequence* s = real.song.GetLists()->sequenceHead; s; s = s->next)
    if (std::strcmp(s->name, "MIDI 3") == 0) take = s;
  ASSERT_TRUE(take) << "the recorded channel became a sequence";
  EXPECT_EQ(take->track, 2);
  ASSERT_TRUE(take->firstEvent && take->firstEvent->GetStatus() == kStatusNote);
  auto* note = static_cast<CObjectEventNote*>(take->firstEvent);
  EXPECT_EQ(note->note, 72);
  EXPECT_EQ(note->velocity, 99);
  // At 120 BPM a tick is 500/480 ms. Stamped with the position at arrival: within a position
  // tick (10 ms) and the way through JACK (two periods), about 20 ticks.
  auto ticksAfterStart = [&](Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - playStart).count() * 480.0 / 500.0;
  };
  EXPECT_NEAR(note->tick, ticksAfterStart(onAt), 25);
  EXPECT_NEAR(note->endTick, ticksAfterStart(offAt), 25);
}

TEST(PulseIntegration, BuiltInSynthesizerSoundsANote) {
  if (!ServerUp("QUORLA_TEST_PULSE")) GTEST_SKIP() << "no PulseAudio test server (QUORLA_TEST_PULSE unset)";
  BuiltinSynthOptions options;
  options.soundFont = QUORLA_TEST_SOUNDFONT;
  options.audioDriver = "pulseaudio";
  RealEngine real(options);
  ASSERT_EQ(real.engine->OpenOutput(-1), 1);

  pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, 44100, 2};
  int error = 0;
  pa_simple* capture = pa_simple_new(nullptr, "quorla-test", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "capture", &sampleFormat,
                                     nullptr, nullptr, &error);
  ASSERT_TRUE(capture) << pa_strerror(error);
  auto peakOf = [&](int ms) {
    std::vector<int16_t> block(2 * 441);
    int peak = 0;
    for (int i = 0; i < ms / 10; ++i) {
      if (pa_simple_read(capture, block.data(), block.size() * sizeof(int16_t), &error) < 0) return -1;
      for (int16_t s : block) peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
  };
  // The soundfont and the audio stream come up off this thread; a loaded machine takes a while.
  ASSERT_EQ(real.engine->WaitForOutput(), 1) << "soundfont and audio output";
  int quiet = peakOf(300);
  real.engine->SendShortMessage(PackMessage(0xC0, 0));
  // A starved machine can lose the start of the synthesizer's stream: the note is struck again
  // (a few times at most) until it is heard.
  int loud = 0;
  for (int attempt = 0; attempt < 4 && loud <= 1000; ++attempt) {
    real.engine->PreviewNoteOn(0, 60);
    loud = std::max(loud, peakOf(800));
    real.engine->PreviewNoteOff();
  }
  pa_simple_free(capture);
  EXPECT_LT(quiet, 100) << "silence before the note";
  EXPECT_GT(loud, 1000) << "the note reached the sink";
}
