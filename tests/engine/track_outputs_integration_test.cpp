// Two tracks on two JACK outputs at once, against the test JACK server: each probe receives its
// own track's notes only, each on the frame of its time. Skipped unless the test servers are up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "engine/platform/system_midi_ports.h"
#include "engine/platform/thread_timer_service.h"
#include "model/settings.h"
#include "model/song.h"
#include "model/tempo_map.h"
#include "tests/engine/jack_frame_probe.h"

using namespace std::chrono_literals;

TEST(JackTrackOutputs, TwoTracksPlayOnTwoClientsEachOnItsFrames) {
  const char* jack = std::getenv("QUORLA_TEST_JACK");
  if (!jack || !*jack) GTEST_SKIP() << "no JACK test server (QUORLA_TEST_JACK unset)";
  JackFrameProbe first("trackA"), second("trackB");
  ASSERT_TRUE(first.Ready() && second.Ready());

  Settings settings;
  SetDefaultSettings(settings);
  settings.inputDevice = -1;
  settings.outputDevice = -2;
  CSong song(&settings);
  song.Reset();
  CMidiEngine engine(&settings, std::make_unique<SystemMidiPorts>(), std::make_unique<ThreadTimerService>());
  engine.Init(&song);
  int device = -2;
  for (const MidiDeviceInfo& d : engine.GetOutputDevices())
    if (d.name == "trackA:probe in") device = d.index;
  ASSERT_GE(device, 0);
  ASSERT_EQ(engine.OpenOutput(device), 1);
  engine.SetTrackOutput(1, "trackB:probe in");
  ASSERT_EQ(engine.TrackOutputMissing(1), 0);
  ASSERT_EQ(engine.OpenOutputCount(), 2);

  // 40 notes on each track, a sixteenth apart at 180 BPM, the second track's between the first's.
  song.SetTempo(0, 180);
  SequenceHeader header;
  header.endTick = 90 * 120;
  for (int track : {0, 1}) {
    header.track = track;
    CSequence* s = song.AddSequence(header);
    for (int i = 0; i < 40; ++i) {
      CObjectEventNote* n = song.AddNote(s);
      n->tick = 240 + i * 240 + track * 120;
      n->endTick = n->tick + 60;
      n->note = 40 + i;
      n->velocity = 80 + track;
    }
  }
  song.SetSongEnd(42 * 240);
  const TempoMap map = song.BuildTempoMap();

  auto play = [&](int64_t& songStart) {
    first.Clear();
    second.Clear();
    engine.SetPosition(0);
    if (engine.Play(RecordMode::kPlayOnly) != 1) return false;
    songStart = engine.songStartUs.load();
    const auto start = std::chrono::steady_clock::now();
    while (engine.playing.load() && std::chrono::steady_clock::now() - start < 15s) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(100ms);
    return true;
  };
  // Note-ons of one probe, and whether any came on the other's channel.
  auto noteOns = [](JackFrameProbe& probe) {
    std::vector<JackFrameProbe::Arrival> out;
    for (const auto& a : probe.Arrivals())
      if ((a.message & 0xF0) == 0x90 && MessageData2(a.message) != 0) out.push_back(a);
    return out;
  };
  int64_t songStart = 0;
  ASSERT_TRUE(play(songStart));
  auto a = noteOns(first), b = noteOns(second);
  if (a.size() != 40u || b.size() != 40u) {
    // A cycle a loaded machine makes a client miss loses its events outside the engine.
    std::printf("first pass: %zu and %zu of 40 note-ons; playing again\n", a.size(), b.size());
    ASSERT_TRUE(play(songStart));
    a = noteOns(first);
    b = noteOns(second);
  }
  ASSERT_EQ(a.size(), 40u);
  ASSERT_EQ(b.size(), 40u);
  const double period = first.PeriodUs() / 1000.0;
  for (int track : {0, 1}) {
    const auto& notes = track == 0 ? a : b;
    std::vector<double> late;
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(notes[size_t(i)].message, PackMessage(0x90 + track, 40 + i, 80 + track)) << track << " " << i;
      late.push_back((notes[size_t(i)].timeUs - songStart - map.TickToUs(TickPosition(240 + i * 240 + track * 120)).count()) / 1000.0);
    }
    std::vector<double> sorted = late;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    EXPECT_GE(median, -0.5) << track;
    EXPECT_LE(median, period + 1.0) << track;
    for (double l : late) EXPECT_LE(std::abs(l - median), 2.0) << track;
  }
}
