// The engine against real servers: a JACK server (MIDI ports) and a PulseAudio server with a
// null sink (the built-in synthesizer's audio). Skipped unless the test servers are up.
#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "model/tempo_map.h"
#include "engine/platform/builtin_synth.h"
#include "engine/platform/jack_midi_ports.h"
#include "engine/platform/system_midi_ports.h"
#include "engine/platform/thread_timer_service.h"
#include "model/settings.h"
#include "model/song.h"
#include "tests/engine/jack_frame_probe.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

bool ServerUp(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

int FindDevice(const std::vector<MidiDeviceInfo>& list, const char* part) {
  for (const MidiDeviceInfo& d : list)
    if (d.name.find(part) != std::string::npos) return d.index;
  return -2;
}

// A device list as one line, for a failure message: which ports the engine did see.
std::string Listed(const std::vector<MidiDeviceInfo>& list) {
  std::string out;
  for (const MidiDeviceInfo& d : list) out += (out.empty() ? "" : " | ") + std::to_string(d.index) + " " + d.name;
  return out.empty() ? "(none: no port, or the listing's JACK client did not open)" : out;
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

// Plays the song once into the probe; the note messages that arrived (times on the engine's
// clock, by frame) and the clock time the song started at.
std::vector<JackFrameProbe::Arrival> PlayIntoProbe(RealEngine& real, JackFrameProbe& probe, int64_t& songStart) {
  probe.Clear();
  real.engine->SetPosition(0);
  auto start = Clock::now();
  if (real.engine->Play(RecordMode::kPlayOnly) != 1) return {};
  songStart = real.engine->songStartUs.load();
  while (real.engine->playing.load() && Clock::now() - start < 10s) std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(100ms);
  std::vector<JackFrameProbe::Arrival> notes;
  for (const auto& a : probe.Arrivals())
    if ((a.message & 0xE0) == 0x80 && MessageData1(a.message) >= 40) notes.push_back(a);
  return notes;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

TEST(JackIntegration, PlaysEveryMessageInOrderOnItsFrame) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  JackFrameProbe probe;
  ASSERT_TRUE(probe.Ready());
  RealEngine real;
  int device = FindDevice(real.engine->GetOutputDevices(), "probe in");
  ASSERT_GE(device, 0) << "the probe's port is listed";
  ASSERT_EQ(real.engine->OpenOutput(device), 1);

  // 60 notes on two tracks, an eighth apart at 240 BPM, with a tempo change half-way (3.4 s).
  // The first comes after the first playback tick, which is the earliest a note can leave.
  real.song.SetTempo(0, 240);
  real.song.SetTempo(30 * 120, 197);
  SequenceHeader header;
  header.endTick = 61 * 120;
  for (int track : {0, 1}) {
    header.track = track;
    CSequence* s = real.song.AddSequence(header);
    for (int i = track; i < 60; i += 2) {
      CObjectEventNote* n = real.song.AddNote(s);
      n->tick = (i + 1) * 120;
      n->endTick = (i + 1) * 120 + 100;
      n->note = 40 + i;
      n->velocity = 90;
    }
  }
  real.song.SetSongEnd(61 * 120);
  const TempoMap map = real.song.BuildTempoMap();
  // Each note lands on the frame of its time: a constant offset of at most a period and a
  // spread far below the playback tick's 10 ms (loose for a loaded machine, yet the old
  // one-tick grid fails it).
  const double period = probe.PeriodUs() / 1000.0;
  auto offsets = [&](const std::vector<JackFrameProbe::Arrival>& notes, int64_t songStart) {
    std::vector<double> out;
    for (int i = 0; i < 60 && 2 * i < static_cast<int>(notes.size()); ++i)
      out.push_back((notes[2 * i].timeUs - songStart - map.TickToUs(TickPosition((i + 1) * 120)).count()) / 1000.0);
    return out;
  };
  auto whole = [&](const std::vector<JackFrameProbe::Arrival>& notes, int64_t songStart) {
    if (notes.size() != 120u) return false;
    auto late = offsets(notes, songStart);
    double median = Median(late);
    for (int i = 0; i < 60; ++i)
      if (notes[2 * i].message != PackMessage(0x90 + (i % 2), 40 + i, 90) ||
          notes[2 * i + 1].message != PackMessage(0x80 + (i % 2), 40 + i, 0) || std::abs(late[i] - median) > 2.0)
        return false;
    return true;
  };
  int64_t songStart = 0;
  auto notes = PlayIntoProbe(real, probe, songStart);
  EXPECT_EQ(real.engine->playing.load(), 0) << "stopped by the song end";
  if (!whole(notes, songStart)) {
    // A JACK client that misses a cycle on a loaded machine (the server logs an xrun) loses or
    // delays that cycle's events outside the engine, whose sends the unit tests check exactly.
    // One more pass must then be whole and on time.
    std::printf("first pass: %zu of 120 note messages, not all in order and on time; playing again\n", notes.size());
    notes = PlayIntoProbe(real, probe, songStart);
  }
  ASSERT_EQ(notes.size(), 120u);
  auto late = offsets(notes, songStart);
  const double median = Median(late);
  EXPECT_GE(median, -0.5);
  EXPECT_LE(median, period + 1.0);
  double spread = 0;
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(notes[2 * i].message, PackMessage(0x90 + (i % 2), 40 + i, 90)) << i;
    EXPECT_EQ(notes[2 * i + 1].message, PackMessage(0x80 + (i % 2), 40 + i, 0)) << i;
    EXPECT_LE(std::abs(late[i] - median), 2.0) << i;
    spread = std::max(spread, std::abs(late[i] - median));
  }
  RecordProperty("median_offset_ms", std::to_string(median));
  RecordProperty("worst_jitter_ms", std::to_string(spread));
}

// The song's time starts where its first notes can be on time: the notes at tick 0 arrive one
// whole first interval before the next ones, counted in the server's frames, and the start's
// resets and programs come before them.
TEST(JackIntegration, FirstEventsOfPlaybackAreOnTheSongsOwnTime) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  JackFrameProbe probe;
  ASSERT_TRUE(probe.Ready());
  RealEngine real;
  ASSERT_EQ(real.engine->OpenOutput(FindDevice(real.engine->GetOutputDevices(), "probe in")), 1);
  // A chord at tick 0 on two tracks, then a note every eighth (250 ms at 120 BPM).
  SequenceHeader header;
  header.endTick = 4 * 240;
  for (int track : {0, 1}) {
    header.track = track;
    CSequence* s = real.song.AddSequence(header);
    for (int i = 0; i < (track == 0 ? 4 : 1); ++i) {
      CObjectEventNote* n = real.song.AddNote(s);
      n->tick = i * 240;
      n->endTick = i * 240 + 100;
      n->note = 60 + 10 * track + i;
      n->velocity = 90;
    }
  }
  real.song.SetSongEnd(4 * 240);
  const TempoMap map = real.song.BuildTempoMap();
  const double framesPerUs = probe.SampleRate() / 1e6;
  const double period = probe.PeriodUs() / 1000.0;

  // A run is clean when nothing outside the engine moved its messages: no client missed a cycle
  // (the server's xruns), the server's clock ran on without a jump, and the engine's sends were
  // handed to the port before their cycle (a loaded machine can run the timer thread late).
  struct Run {
    std::vector<JackFrameProbe::Arrival> arrivals;
    int64_t songStart = 0;
    bool clean = false;
  };
  auto play = [&] {
    Run run;
    probe.Clear();
    const int xrunsBefore = probe.Xruns();
    const JackOutputCounts before = JackOutputTotals();
    real.engine->SetPosition(0);
    if (real.engine->Play(RecordMode::kPlayOnly) != 1) return run;
    run.songStart = real.engine->songStartUs.load();
    for (auto until = Clock::now() + 5s; real.engine->playing.load() && Clock::now() < until;)
      std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(100ms);
    run.arrivals = probe.Arrivals();
    const JackOutputCounts after = JackOutputTotals();
    run.clean = probe.Xruns() == xrunsBefore && after.missedCycles == before.missedCycles &&
                after.repeatedCycles == before.repeatedCycles && after.shiftedCycles == before.shiftedCycles &&
                after.lateForServer == before.lateForServer && after.handedOverLate == before.handedOverLate;
    return run;
  };
  auto index = [](const Run& run, uint32_t message) {
    for (size_t i = 0; i < run.arrivals.size(); ++i)
      if (run.arrivals[i].message == message) return static_cast<int>(i);
    return -1;
  };
  Run run = play();
  for (int again = 0; again < 3 && !run.clean; ++again) run = play();
  const int chordLow = index(run, PackMessage(0x90, 60, 90)), chordHigh = index(run, PackMessage(0x91, 70, 90));
  ASSERT_GE(chordLow, 0);
  ASSERT_GE(chordHigh, 0);
  // The resets and programs of all 16 channels, before the chord.
  int resets = 0, programs = 0;
  for (int i = 0; i < chordLow; ++i) {
    const uint32_t m = run.arrivals[i].message;
    resets += m == PackMessage(0xB0 + MessageChannel(m), 121, 0);
    programs += MessageKind(m) == 0xC0;
    EXPECT_LE(run.arrivals[i].frame, run.arrivals[chordLow].frame);
  }
  EXPECT_EQ(resets, 16) << "the start's resets come first";
  EXPECT_GE(programs, 16) << "and its programs";
  EXPECT_EQ(run.arrivals[chordLow].frame, run.arrivals[chordHigh].frame) << "the chord on one frame";
  for (int i = 1; i < 4; ++i) ASSERT_GE(index(run, PackMessage(0x90, 60 + i, 90)), 0) << i;
  if (!run.clean) {
    std::printf("the machine moved the messages in every run (xruns, server clock jumps or late sends): "
                "their order is judged, not their frames\n");
    return;
  }
  // Each later note is its song time after the chord, to the frame. Judged on the server's own
  // clock (the frames' times as the server tells them, which is what the engine times its
  // messages by): the dummy server's frames run off the nominal rate when a loaded machine
  // starts its cycles late, and the server's estimate of that rate follows. A frame or two where
  // the clock moves between cycles, and a thousandth for the estimate (the old start was 10 ms
  // short).
  const double usPerFrame = 1.0 / framesPerUs;
  for (int i = 1; i < 4; ++i) {
    const int next = index(run, PackMessage(0x90, 60 + i, 90));
    const double us = static_cast<double>(run.arrivals[next].timeUs - run.arrivals[chordLow].timeUs);
    const double expected = static_cast<double>(map.TickToUs(TickPosition(i * 240)).count());
    EXPECT_NEAR(us, expected, 2.0 * usPerFrame + expected / 1000.0) << "note " << i << " after the chord";
  }
  // And the chord is on the song's start itself, within the output's period.
  const double late = (run.arrivals[chordLow].timeUs - run.songStart) / 1000.0;
  EXPECT_GE(late, -0.5);
  EXPECT_LE(late, period + 1.0);
  RecordProperty("first_notes_late_ms", std::to_string(late));
}

TEST(JackIntegration, ClickLandsWithTheNotesOfItsBeat) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  JackFrameProbe probe;
  ASSERT_TRUE(probe.Ready());
  RealEngine real;
  ASSERT_EQ(real.engine->OpenOutput(FindDevice(real.engine->GetOutputDevices(), "probe in")), 1);
  SequenceHeader header;
  header.endTick = 8 * 480;
  CSequence* s = real.song.AddSequence(header);
  for (int beat = 1; beat < 8; ++beat) {
    CObjectEventNote* n = real.song.AddNote(s);
    n->tick = beat * 480;
    n->endTick = beat * 480 + 100;
    n->note = 60;
    n->velocity = 90;
  }
  real.song.SetSongEnd(8 * 480);
  real.song.SetMetronomeOn(1);
  probe.Clear();
  real.engine->SetPosition(0);
  ASSERT_EQ(real.engine->Play(RecordMode::kPlayOnly), 1);
  while (real.engine->playing.load()) std::this_thread::sleep_for(20ms);
  std::vector<int64_t> clicks, notes;
  for (const auto& a : probe.Arrivals()) {
    if (a.message == PackMessage(0x90, 60, 90)) notes.push_back(a.timeUs);
    if ((a.message & 0xFF) == 0x99 && MessageData2(a.message) > 0) clicks.push_back(a.timeUs);
  }
  ASSERT_EQ(notes.size(), 7u);
  ASSERT_EQ(clicks.size(), 8u) << "a click on every beat after the first, up to the song end";
  for (size_t i = 0; i < notes.size(); ++i) EXPECT_LE(std::abs(clicks[i] - notes[i]), 500) << i;
}

TEST(JackIntegration, InputIsEchoedAtOnceAndRecordedAtItsOwnTimes) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  JackFrameProbe probe;
  ASSERT_TRUE(probe.Ready());
  RealEngine real;
  auto outputsBefore = real.engine->GetOutputDevices();
  auto inputsBefore = real.engine->GetInputDevices();
  int output = FindDevice(outputsBefore, "probe in");
  int input = FindDevice(inputsBefore, "probe out");
  ASSERT_GE(output, 0) << Listed(outputsBefore);
  ASSERT_GE(input, 0) << Listed(inputsBefore);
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

  // What the engine controls is judged against the frames it was given: on a loaded machine the
  // probe's own cycle can come late and send a message later than asked, and a client that
  // misses a cycle (the server reports an xrun) loses that cycle's events outside the engine.
  const double period = probe.PeriodUs();
  auto departureOf = [&](uint32_t message) -> std::optional<JackFrameProbe::Departure> {
    for (const auto& d : probe.Departures())
      if (d.message == message) return d;
    return std::nullopt;
  };

  // Thru: a period after its arrival (the output's lead), and a little for a loaded machine.
  int judged = 0;
  for (int i = 0; i < 20 && judged < 5; ++i) {
    probe.Clear();
    const int xrunsBefore = probe.Xruns();
    const uint32_t noteOn = PackMessage(0x93, 70 + i % 5, 80);
    probe.SendAt(noteOn, JackFrameProbe::NowUs() + 20000);
    std::this_thread::sleep_for(60ms);
    auto arrived = probe.Arrivals();
    const auto sent = departureOf(noteOn);
    probe.Send(PackMessage(0x83, 70 + i % 5, 0));
    std::this_thread::sleep_for(30ms);
    if (probe.Xruns() != xrunsBefore) continue;  // a cycle was missed: nothing to judge the engine by
    ++judged;
    ASSERT_TRUE(sent) << "thru " << i << ": the probe sent its note";
    ASSERT_EQ(arrived.size(), 1u) << "thru " << i;
    EXPECT_EQ(arrived[0].message, noteOn);
    EXPECT_GE(arrived[0].timeUs - sent->sentUs, -100) << i;
    EXPECT_LE(arrived[0].timeUs - sent->sentUs, period + 1500) << i;
  }
  // Up to 20 passes are tried for 5 without an xrun; a server that misses cycles in every one
  // (a machine starved far beyond a CI run) leaves the echo's timing unjudged, not failed.
  if (judged == 0) std::printf("thru: the server reported an xrun in every pass: its timing is not judged\n");

  // A take: notes sent at known frames are stored at the ticks of those frames' times (120 BPM,
  // 480 per quarter: a tick is 1.04 ms), not at the 10 ms position tick before them.
  struct Take {
    std::vector<CObjectEventNote*> notes;
    std::vector<JackFrameProbe::Departure> sent;  // note-on, note-off, in order
    int64_t songStart = 0;
    bool xruns = false;
  };
  const int64_t on[] = {300000, 437300, 512900, 688100};
  auto recordTake = [&]() {
    Take take;
    std::vector<CSequence*> before;
    for (CSequence* s = real.song.GetLists()->sequenceHead; s; s = s->next) before.push_back(s);
    probe.Clear();
    const int xrunsBefore = probe.Xruns();
    const size_t gapsBefore = probe.Gaps().size();
    if (real.engine->Play(RecordMode::kRecord) != 1) return take;
    take.songStart = real.engine->songStartUs.load();
    for (int64_t t : on) {
      probe.SendAt(PackMessage(0x92, 72, 99), take.songStart + t);
      probe.SendAt(PackMessage(0x82, 72, 0), take.songStart + t + 50000);
    }
    std::this_thread::sleep_for(900ms);
    real.engine->Stop();
    take.xruns = probe.Xruns() != xrunsBefore || probe.Gaps().size() != gapsBefore;
    for (const auto& d : probe.Departures())
      if (MessageChannel(d.message) == 2) take.sent.push_back(d);
    for (CSequence* s = real.song.GetLists()->sequenceHead; s; s = s->next) {
      if (std::find(before.begin(), before.end(), s) != before.end()) continue;
      EXPECT_STREQ(s->name, "MIDI 3") << "the recorded channel became a sequence";
      EXPECT_EQ(s->track, 2);
      for (CObjectEvent* e = s->firstEvent; e; e = e->next)
        if (e->GetStatus() == kStatusNote) take.notes.push_back(static_cast<CObjectEventNote*>(e));
    }
    return take;
  };
  // A stalled server (it reports an xrun, or skips cycles) starts its frame clock over from the
  // late wake-up: the same frame then has one time for the probe and another for the engine,
  // read a moment apart. Such a take says nothing of the engine's ticks; it is recorded again.
  Take take = recordTake();
  for (int again = 0; again < 4 && take.xruns; ++again) {
    std::printf("take: %zu of 4 notes, the server reported an xrun or skipped cycles; recording again\n",
                take.notes.size());
    take = recordTake();
  }
  ASSERT_EQ(take.sent.size(), 8u) << "the probe sent every message of the take";
  if (take.xruns && take.notes.size() != 4u) GTEST_SKIP() << "the server missed cycles in every take";
  ASSERT_EQ(take.notes.size(), 4u);
  auto tickOf = [&](int64_t clockUs) { return (clockUs - take.songStart) / 1000.0 * 480.0 / 500.0; };
  for (size_t i = 0; i < take.notes.size(); ++i) {
    EXPECT_EQ(take.notes[i]->note, 72);
    EXPECT_EQ(take.notes[i]->velocity, 99);
    if (take.xruns) continue;  // the frames' times moved under the take: its notes are judged, not their ticks
    EXPECT_NEAR(take.notes[i]->tick, tickOf(take.sent[2 * i].sentUs), 2.0) << i;
    EXPECT_NEAR(take.notes[i]->endTick, tickOf(take.sent[2 * i + 1].sentUs), 2.0) << i;
    // How late the probe itself was, for the log: the machine's, not the engine's.
    if (take.sent[2 * i].sentUs - take.sent[2 * i].wantedUs > 1000)
      std::printf("take: note %zu left the probe %.1f ms after its time\n", i,
                  (take.sent[2 * i].sentUs - take.sent[2 * i].wantedUs) / 1000.0);
  }
  if (take.xruns)
    std::printf("take: the server missed cycles in every take: its notes are judged, not their ticks\n");
}

namespace {

TEST(JackIntegration, LoopJumpAddsNoGapBeyondTheSongsOwnTiming) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  JackFrameProbe probe;
  ASSERT_TRUE(probe.Ready());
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
  ASSERT_EQ(real.engine->Play(RecordMode::kPlayOnly), 1);
  // The song's own clock, which runs on through the jumps, started here (engine clock, µs).
  const int64_t start = real.engine->songStartUs.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(kPasses * kPassMs) - 20));
  real.engine->Stop();
  std::this_thread::sleep_for(100ms);

  std::vector<JackFrameProbe::Arrival> ons;
  for (const JackFrameProbe::Arrival& a : probe.Arrivals())
    if (MessageKind(a.message) == 0x90 && MessageData2(a.message) == 90) ons.push_back(a);
  ASSERT_GE(ons.size(), static_cast<size_t>(kPerPass * (kPasses - 1)));
  // Lateness against the song's own clock, which runs on through the jumps: pass p, note i is
  // due p * kPassMs + i * kNoteMs after the start.
  std::vector<double> atJump, elsewhere, jumpGaps, firstPasses, lastPasses;
  const int passesSeen = static_cast<int>(ons.size()) / kPerPass;
  for (size_t j = 0; j < ons.size(); ++j) {
    const int pass = static_cast<int>(j) / kPerPass, note = static_cast<int>(j) % kPerPass;
    ASSERT_EQ(MessageData1(ons[j].message), static_cast<uint32_t>(40 + note)) << "arrival " << j;
    const double late = (ons[j].timeUs - start) / 1000.0 - (pass * kPassMs + note * kNoteMs);
    (note == 0 && pass > 0 ? atJump : elsewhere).push_back(late);
    if (pass < 4) firstPasses.push_back(late);
    if (pass >= passesSeen - 4 && pass < passesSeen) lastPasses.push_back(late);
    if (note == 0 && pass > 0)
      jumpGaps.push_back((ons[j].timeUs - ons[j - 1].timeUs) / 1000.0 - kNoteMs);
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


// A JACK server of this test alone, so that it can be made to go away: started with the dummy
// driver under a name of its own, ended with SIGTERM (a server killed outright keeps its slot
// in JACK's registry) and waited for.
// A JACK server of the test's own, under one name for the whole test: libjack keeps one
// server's graph for the whole process, so the name stays set while any client may still open
// (a retry on another thread reads it) and is given back only when the test is over.
class OwnJackServer {
public:
  OwnJackServer() : name("quorla-loss-" + std::to_string(getpid())) {
    const char* previous = std::getenv("JACK_DEFAULT_SERVER");
    if (previous) saved = previous;
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    Start();
  }
  ~OwnJackServer() {
    Terminate();
    if (saved.empty()) unsetenv("JACK_DEFAULT_SERVER");
    else setenv("JACK_DEFAULT_SERVER", saved.c_str(), 1);
  }
  // Starts the server (again, after Terminate) and waits until it takes clients.
  void Start() {
    Terminate();
    up = false;
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      // A test that crashes takes its server with it instead of leaving it holding a slot.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execlp("jackd", "jackd", "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r", "48000", "-p", "256",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && pid > 0; ++i) {
      jack_status_t status;
      if (jack_client_t* c = jack_client_open("wait", JackNoStartServer, &status)) {
        jack_client_close(c);
        up = true;
        return;
      }
      int exitStatus = 0;
      if (waitpid(pid, &exitStatus, WNOHANG) == pid) {  // it could not start (all server slots taken?)
        std::printf("jackd -n %s exited at start (status %d)\n", name.c_str(), exitStatus);
        pid = -1;
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
  }
  // Stops the server and waits until it is gone (killed if it does not end on SIGTERM).
  void Terminate() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
  }
  bool up = false;

private:
  std::string name;
  std::string saved;
  pid_t pid = -1;
};

}  // namespace

TEST(JackIntegration, ServerThatGoesAwayWhilePlayingStopsPlaybackAndIsReported) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  OwnJackServer server;
  ASSERT_TRUE(server.up) << "a JACK server of the test's own";
  auto probe = std::make_unique<JackFrameProbe>();
  ASSERT_TRUE(probe->Ready());
  RealEngine real;
  ASSERT_EQ(real.engine->OpenOutput(FindDevice(real.engine->GetOutputDevices(), "probe in")), 1);
  ASSERT_EQ(real.engine->OpenInput(FindDevice(real.engine->GetInputDevices(), "probe out")), 1);
  real.engine->StartInput();
  // Dense enough that the port's queue fills once nothing drains it.
  SequenceHeader header;
  header.endTick = 480 * 64;
  CSequence* s = real.song.AddSequence(header);
  for (int i = 0; i < 4000; ++i) {
    CObjectEventNote* n = real.song.AddNote(s);
    n->tick = i * 7;
    n->endTick = i * 7 + 5;
    n->note = 40 + i % 40;
    n->velocity = 90;
  }
  ASSERT_EQ(real.engine->Play(RecordMode::kRecord), 1);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(real.engine->playing.load(), 1);

  server.Terminate();
  auto gone = Clock::now();
  while (real.engine->playing.load() && Clock::now() - gone < 2s) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(real.engine->playing.load(), 0) << "playback ends by itself";
  EXPECT_LT(Clock::now() - gone, 1s);
  EXPECT_EQ(real.engine->devicesLost.load(), 1u) << "output and input lost together count once";
  // Everything the interface does afterwards returns at once: sends, stop, play, close.
  auto before = Clock::now();
  real.engine->PreviewNoteOn(0, 60);
  real.engine->PreviewNoteOff();
  real.engine->Stop();
  EXPECT_EQ(real.engine->Play(RecordMode::kPlayOnly), 1);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(real.engine->playing.load(), 0) << "playing again on the lost port stops at once";
  real.engine->Stop();
  real.engine->CloseOutput();
  real.engine->CloseInput();
  probe.reset();
  EXPECT_LT(Clock::now() - before, 1s);
}

// A port chosen by name is found again at the next start though another client came first;
// when its client quits the engine gives way, and once it is back connects to it again and
// playback reaches it.
TEST(JackIntegration, PortChosenByNameIsFoundAgainAndReconnected) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  std::string chosen;
  int firstIndex = -2;
  {
    JackFrameProbe target("target");
    ASSERT_TRUE(target.Ready());
    RealEngine first;
    firstIndex = FindDevice(first.engine->GetOutputDevices(), "target:probe in");
    ASSERT_GE(firstIndex, 0);
    ASSERT_EQ(first.engine->OpenOutput(firstIndex), 1);
    chosen = first.engine->ChosenOutputName();
  }
  ASSERT_EQ(chosen, "target:probe in");

  JackFrameProbe early("early");
  auto target = std::make_unique<JackFrameProbe>("target");
  ASSERT_TRUE(early.Ready() && target->Ready());
  Settings settings;
  SetDefaultSettings(settings);
  settings.inputDevice = -1;
  settings.outputDevice = firstIndex;  // by now the number of another port
  CSong song(&settings);
  song.Reset();
  CMidiEngine engine(&settings, std::make_unique<SystemMidiPorts>(), std::make_unique<ThreadTimerService>());
  engine.SetChosenPortNames(chosen, "");
  engine.Init(&song);
  const int now = FindDevice(engine.GetOutputDevices(), "target:probe in");
  EXPECT_NE(now, firstIndex) << "the early client's port took the old number";
  EXPECT_EQ(settings.outputDevice, now);
  EXPECT_EQ(engine.MissingOutputName(), "");

  auto heard = [](JackFrameProbe& probe, uint32_t message) {
    for (int i = 0; i < 50; ++i) {
      for (const auto& a : probe.Arrivals())
        if (a.message == message) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  engine.SendShortMessage(PackMessage(0x90, 61, 100));
  EXPECT_TRUE(heard(*target, PackMessage(0x90, 61, 100)));

  target.reset();  // the target's client quits
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(engine.ReconnectPorts(), 0);
  EXPECT_EQ(engine.MissingOutputName(), chosen);
  EXPECT_EQ(settings.outputDevice, -1) << "the built-in synthesizer stands in";

  target = std::make_unique<JackFrameProbe>("target");
  ASSERT_TRUE(target->Ready());
  EXPECT_EQ(engine.ReconnectPorts(), 1);
  EXPECT_EQ(engine.MissingOutputName(), "");
  SequenceHeader header;
  header.endTick = 480;
  CObjectEventNote* n = song.AddNote(song.AddSequence(header));
  n->tick = 0;
  n->endTick = 240;
  n->note = 62;
  n->velocity = 90;
  song.SetSongEnd(480);
  engine.SetPosition(0);
  ASSERT_EQ(engine.Play(RecordMode::kPlayOnly), 1);
  EXPECT_TRUE(heard(*target, PackMessage(0x90, 62, 90))) << "playback reaches the port again";
  engine.Stop();
  engine.Shutdown();
}

// The built-in synthesizer on a JACK server that goes away says it has no audio server, and
// sounds again once a server is back.
TEST(JackIntegration, SynthesizerTellsALostAudioServerAndComesBackWithIt) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  auto server = std::make_unique<OwnJackServer>();
  ASSERT_TRUE(server->up);
  BuiltinSynthOptions options;
  options.soundFont = QUORLA_TEST_SOUNDFONT;
  options.audioDriver = "jack";
  auto synth = BuiltinSynthPort::Open(options);
  ASSERT_TRUE(synth);
  ASSERT_EQ(synth->WaitUntilReady(), 1);
  auto waitFor = [&](SoundProblem wanted, bool retry) {
    for (auto until = Clock::now() + 10s; Clock::now() < until; std::this_thread::sleep_for(50ms)) {
      if (retry) synth->RetrySound();
      if (synth->CannotSound() == wanted) return true;
    }
    return false;
  };
  EXPECT_TRUE(waitFor(SoundProblem::None, false)) << "the stream runs";

  server->Terminate();
  EXPECT_TRUE(waitFor(SoundProblem::NoAudioServer, false)) << "the stream's silence is noticed";
  synth->RetrySound();  // nothing to find yet
  server->Start();
  ASSERT_TRUE(server->up);
  EXPECT_TRUE(waitFor(SoundProblem::None, true)) << "the synthesizer streams again";
  EXPECT_EQ(synth->AudioDriver(), "jack");
  synth.reset();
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

namespace {

// A JACK client that keeps every MIDI event reaching its input whole, in arrival order.
class JackRawReceiver {
public:
  JackRawReceiver() {
    jack_status_t status;
    client = jack_client_open("raw-receiver", JackNoStartServer, &status);
    if (!client) return;
    in = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, &JackRawReceiver::Process, this);
    if (!in || jack_activate(client) != 0) {
      jack_client_close(client);
      client = nullptr;
    }
  }
  ~JackRawReceiver() {
    if (!client) return;
    jack_deactivate(client);
    jack_client_close(client);
  }
  bool Ready() const { return client != nullptr; }
  std::string Name() const { return std::string(jack_get_client_name(client)) + ":in"; }
  std::vector<std::vector<uint8_t>> Events() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }

private:
  static int Process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackRawReceiver*>(arg);
    void* buffer = jack_port_get_buffer(self->in, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    // A test client: the lock is only ever contended by the test's own reads.
    std::lock_guard<std::mutex> lock(self->mutex);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) == 0) self->events.emplace_back(event.buffer, event.buffer + event.size);
    }
    return 0;
  }
  jack_client_t* client = nullptr;
  jack_port_t* in = nullptr;
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> events;
};

}  // namespace

TEST(JackIntegration, SystemExclusiveLeavesWholeInOrderWithTheRest) {
  if (!ServerUp("QUORLA_TEST_JACK")) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  JackRawReceiver receiver;
  ASSERT_TRUE(receiver.Ready());
  auto port = OpenJackMidiOutput("quorla-sysex-test", "out", receiver.Name());
  ASSERT_TRUE(port);
  ThreadTimerService clock(ThreadTimerService::Priority::Normal);  // the ports' clock
  const int64_t now = clock.NowUs().count();
  const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  port->SendAt(PackMessage(0x90, 60, 100), Microseconds(now + 30000));
  port->SendSysExAt(gmOn, sizeof gmOn, Microseconds(now + 20000));  // due first: leaves first
  port->SendAt(PackMessage(0x80, 60, 0), Microseconds(now + 40000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto events = receiver.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], std::vector<uint8_t>(gmOn, gmOn + sizeof gmOn));
  EXPECT_EQ(events[1], (std::vector<uint8_t>{0x90, 60, 100}));
  EXPECT_EQ(events[2], (std::vector<uint8_t>{0x80, 60, 0}));
}

TEST(PulseIntegration, SilentSynthesizerPausesItsStreamAndTheNextMessageSoundsAtOnce) {
  if (!ServerUp("QUORLA_TEST_PULSE")) GTEST_SKIP() << "no PulseAudio test server (QUORLA_TEST_PULSE unset)";
  BuiltinSynthOptions options;
  options.soundFont = QUORLA_TEST_SOUNDFONT;
  options.audioDriver = "pulseaudio";
  auto synth = BuiltinSynthPort::Open(options);
  ASSERT_TRUE(synth);
  ASSERT_EQ(synth->WaitUntilReady(), 1) << "soundfont and audio output";
  auto waitUntil = [](auto done, int ms) {
    for (int i = 0; i < ms / 10 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  // Nothing sounds from the start: the stream pauses after its quiet time.
  const int quietMs = static_cast<int>(BuiltinSynthPort::kQuietBeforePauseUs / 1000);
  ASSERT_TRUE(waitUntil([&] { return synth->StreamPaused(); }, quietMs + 3000)) << "paused after silence";
  // A pause is not a lost server, however long it lasts.
  std::this_thread::sleep_for(std::chrono::microseconds(AudioStreamWatch::kStallUs + 200000));
  EXPECT_EQ(synth->CannotSound(), SoundProblem::None);

  pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, 44100, 2};
  int error = 0;
  pa_simple* capture = pa_simple_new(nullptr, "quorla-test", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "capture",
                                     &sampleFormat, nullptr, nullptr, &error);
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
  EXPECT_LT(peakOf(200), 100) << "silence while paused";
  synth->Send(PackMessage(0x90, 60, 110));
  EXPECT_FALSE(synth->StreamPaused()) << "a message resumes the stream";
  const int loud = peakOf(500);
  synth->Send(PackMessage(0x80, 60, 0));
  EXPECT_GT(loud, 1000) << "the note that woke the stream is heard";
  EXPECT_EQ(synth->CannotSound(), SoundProblem::None);
  // Once released and silent again, it pauses again.
  EXPECT_TRUE(waitUntil([&] { return synth->StreamPaused(); }, quietMs + 5000)) << "paused again";
  pa_simple_free(capture);
  synth.reset();
}
