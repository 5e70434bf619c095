// Timing as a receiving JACK client sees it, by frame time against the song's ideal time: the
// constant offset (latency) and the jitter around it of played notes over tempo changes (on one
// output, and on two at once), the
// drift across the run, thru latency, metronome clicks against the notes of their beats, the
// ticks a take stores for notes sent at known frames, and the onsets the built-in synthesizer
// renders. The JACK benchmarks need the test servers (scripts/test-servers.sh start DIR, then
// source DIR/env).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "engine/platform/builtin_synth.h"
#include "engine/platform/jack_midi_ports.h"
#include "engine/platform/system_midi_ports.h"
#include "engine/platform/thread_timer_service.h"
#include "model/tempo_map.h"
#include "model/settings.h"
#include "model/song.h"
#include "tests/engine/jack_frame_probe.h"

namespace {

using namespace std::chrono_literals;

bool JackUp(benchmark::State& state) {
  if (std::getenv("QUORLA_TEST_JACK")) return true;
  state.SkipWithError("no JACK server (start scripts/test-servers.sh and source its env)");
  for (auto _ : state) {
  }
  return false;
}

long NoteCount() {
  const char* v = std::getenv("QUORLA_BENCH_TIMING_NOTES");
  return v ? std::max(16L, std::atol(v)) : 4000;
}

// The playback benches' song: note i on track i % 16, key 36 + i % 48, 14 ticks after the one
// before (the first after the first playback tick, the earliest a note can leave), over a tempo
// change every two bars.
constexpr int kNoteSpacing = 14;
int32_t NoteTick(long i) { return static_cast<int32_t>((i + 4) * kNoteSpacing); }

void FillNotesOverTempos(CSong& song, long notes) {
  const int bpm[] = {120, 133, 97, 151, 110};
  for (int bar = 0; bar * 1920 < notes * kNoteSpacing; bar += 2) song.SetTempo(bar * 1920, bpm[(bar / 2) % 5]);
  CSequence* tracks[16];
  for (int t = 0; t < 16; ++t) {
    SequenceHeader h;
    h.track = t;
    h.endTick = static_cast<int32_t>((notes + 16) * kNoteSpacing);
    tracks[t] = song.AddSequence(h);
  }
  for (long i = 0; i < notes; ++i) {
    CObjectEventNote* n = song.AddNote(tracks[i % 16]);
    n->tick = NoteTick(i);
    n->endTick = n->tick + 10;
    n->note = static_cast<int>(36 + i % 48);
    n->velocity = 90;
  }
  song.SetSongEnd(static_cast<int>((notes + 8) * kNoteSpacing));
}

// The note of an arrived note-on's key whose ideal time lies nearest to its arrival (µs from the
// song's start): its index (−1: none), ideal time and the arrival's offset from it.
struct NearestNote {
  long index = -1;
  double idealUs = 0;
  double offsetUs = 1e18;
};
NearestNote NearestNoteOf(const TempoMap& map, uint32_t message, long notes, double arrivedUs) {
  NearestNote near;
  for (long i = static_cast<long>(MessageData1(message)) - 36; i < notes; i += 48) {
    const double us = static_cast<double>(map.TickToUs(TickPosition(NoteTick(i))).count());
    const double d = arrivedUs - us;
    if (std::abs(d) < std::abs(near.offsetUs)) near = {i, us, d};
  }
  return near;
}

struct Engine {
  Settings settings{};
  CSong song;
  std::unique_ptr<CMidiEngine> engine;
  ThreadTimerService* timers = nullptr;
  Engine() {
    SetDefaultSettings(settings);
    settings.inputDevice = -1;
    settings.outputDevice = -2;
    song.SetSettings(&settings);
    song.Reset();
    auto service = std::make_unique<ThreadTimerService>();
    timers = service.get();
    engine = std::make_unique<CMidiEngine>(&settings, std::make_unique<SystemMidiPorts>(), std::move(service));
    engine->Init(&song);
  }
  ~Engine() {
    engine->Stop();
    engine->Shutdown();
  }
  int Find(const std::vector<MidiDeviceInfo>& list, const char* part) {
    for (const MidiDeviceInfo& d : list)
      if (d.name.find(part) != std::string::npos) return d.index;
    return -2;
  }
  void PlayToEnd(int record = 0) {
    engine->SetPosition(0);
    engine->Play(record ? RecordMode::kRecord : RecordMode::kPlayOnly);
    while (engine->playing.load()) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(100ms);
  }
};

// CPU time of the whole process (every thread: the audio callback's too).
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// Offsets (ms) of arrivals against their ideal times: the latency (median), the jitter around it
// (p99 and max of the distance), and the drift as the slope of a least-squares line, over ten
// minutes.
void ReportOffsets(benchmark::State& state, const std::vector<std::pair<double, double>>& idealAndOffset) {
  std::vector<double> offsets;
  for (const auto& p : idealAndOffset) offsets.push_back(p.second);
  const double median = Quantile(offsets, 0.5);
  std::vector<double> distance;
  for (double o : offsets) distance.push_back(std::abs(o - median));
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& [x, y] : idealAndOffset) {
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double n = static_cast<double>(idealAndOffset.size());
  const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;  // ms per ms
  state.counters["notes"] = n;
  state.counters["latency_ms"] = median;
  state.counters["jitter_p99_ms"] = Quantile(distance, 0.99);
  state.counters["jitter_max_ms"] = Quantile(distance, 1.0);
  state.counters["over_0.25ms"] =
      static_cast<double>(std::count_if(distance.begin(), distance.end(), [](double d) { return d > 0.25; }));
  state.counters["drift_ms_per_10min"] = slope * 600000.0;
}

// The same notes on two JACK outputs at once: the even tracks through the engine's own output,
// the odd ones through a port of their own. Each probe's arrivals are matched as above; a note
// of the other probe's tracks counts as on the wrong port.
void BM_JackTwoOutputsByFrame(benchmark::State& state) {
  if (!JackUp(state)) return;
  for (auto _ : state) {
    JackFrameProbe even("bench-even"), odd("bench-odd");
    Engine e;
    if (!even.Ready() || !odd.Ready() || e.engine->OpenOutput(e.Find(e.engine->GetOutputDevices(), "bench-even")) != 1) {
      state.SkipWithError("the probes' JACK ports did not open");
      break;
    }
    for (int t = 1; t < 16; t += 2) e.engine->SetTrackOutput(t, "bench-odd:probe in");
    if (e.engine->OpenOutputCount() != 2) {
      state.SkipWithError("the second output did not open");
      break;
    }
    const long notes = NoteCount();
    FillNotesOverTempos(e.song, notes);
    const TempoMap map = e.song.BuildTempoMap();
    e.PlayToEnd();
    const int64_t start = e.engine->songStartUs.load();
    std::vector<std::pair<double, double>> points, evenPoints, oddPoints;
    long arrived = 0, wrongPort = 0;
    int xruns = 0;
    for (int parity : {0, 1}) {
      JackFrameProbe& probe = parity == 0 ? even : odd;
      xruns += probe.Xruns();
      for (const auto& a : probe.Arrivals()) {
        if ((a.message & 0xF0) != 0x90 || MessageData2(a.message) == 0) continue;
        ++arrived;
        if (static_cast<int>(MessageChannel(a.message) % 2) != parity) ++wrongPort;
        const NearestNote near = NearestNoteOf(map, a.message, notes, static_cast<double>(a.timeUs - start));
        points.push_back({near.idealUs / 1000.0, near.offsetUs / 1000.0});
        (parity == 0 ? evenPoints : oddPoints).push_back({near.idealUs / 1000.0, near.offsetUs / 1000.0});
      }
    }
    auto p99 = [](const std::vector<std::pair<double, double>>& pts) {
      std::vector<double> offsets;
      for (const auto& p : pts) offsets.push_back(p.second);
      const double median = Quantile(offsets, 0.5);
      std::vector<double> distance;
      for (double o : offsets) distance.push_back(std::abs(o - median));
      return Quantile(distance, 0.99);
    };
    state.counters["lost"] = static_cast<double>(notes - arrived);
    state.counters["wrong_port"] = static_cast<double>(wrongPort);
    state.counters["jitter_p99_first_ms"] = p99(evenPoints);
    state.counters["jitter_p99_second_ms"] = p99(oddPoints);
    state.counters["period_ms"] = even.PeriodUs() / 1000.0;
    state.counters["xruns"] = xruns;
    state.counters["realtime_granted"] = e.timers->RealTimeGranted();
    ReportOffsets(state, points);
  }
}
BENCHMARK(BM_JackTwoOutputsByFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Notes on 16 tracks over tempo changes every two bars; each arrival is matched to the ideal
// time of its key nearest to it.
void BM_JackPlaybackByFrame(benchmark::State& state) {
  if (!JackUp(state)) return;
  for (auto _ : state) {
    JackFrameProbe probe("bench-frames");
    Engine e;
    if (!probe.Ready() || e.engine->OpenOutput(e.Find(e.engine->GetOutputDevices(), "bench-frames")) != 1) {
      state.SkipWithError("the probe's JACK port did not open");
      break;
    }
    const long notes = NoteCount();
    FillNotesOverTempos(e.song, notes);
    const TempoMap map = e.song.BuildTempoMap();
    const JackOutputCounts before = JackOutputTotals();
    e.PlayToEnd();
    const int64_t start = e.engine->songStartUs.load();
    std::vector<std::pair<double, double>> points;
    std::vector<char> matched(notes, 0);
    long arrived = 0;
    for (const auto& a : probe.Arrivals()) {
      if ((a.message & 0xF0) != 0x90 || MessageData2(a.message) == 0) continue;
      ++arrived;
      const NearestNote near = NearestNoteOf(map, a.message, notes, static_cast<double>(a.timeUs - start));
      if (near.index >= 0) matched[near.index] = 1;
      points.push_back({near.idealUs / 1000.0, near.offsetUs / 1000.0});
    }
    // Stretches where a client missed a cycle: each of the probe's own gaps, and the periods
    // before each xrun notice (it comes on a thread of its own, a little after the cycle).
    const int64_t period = static_cast<int64_t>(probe.PeriodUs());
    std::vector<std::pair<int64_t, int64_t>> troubled;
    const std::vector<JackFrameProbe::Gap> gaps = probe.Gaps();
    for (const JackFrameProbe::Gap& g : gaps)
      troubled.push_back({g.fromUs + std::min<int64_t>(g.lengthUs, 0) - 2 * period, g.fromUs + std::max<int64_t>(g.lengthUs, 0) + period});
    for (int64_t x : probe.XrunTimes()) troubled.push_back({x - 3 * period, x + period});
    auto nearXrun = [&](int64_t dueUs) {
      return std::any_of(troubled.begin(), troubled.end(), [&](const auto& t) { return dueUs >= t.first && dueUs <= t.second; });
    };
    long lostNear = 0, lateNear = 0;
    for (long i = 0; i < notes; ++i)
      if (!matched[i] && nearXrun(start + map.TickToUs(TickPosition(NoteTick(i))).count())) ++lostNear;
    {
      std::vector<double> offsets;
      for (const auto& p : points) offsets.push_back(p.second);
      const double median = Quantile(offsets, 0.5);
      for (const auto& p : points)
        if (std::abs(p.second - median) > 0.25 && nearXrun(start + static_cast<int64_t>(p.first * 1000.0))) ++lateNear;
    }
    const JackOutputCounts ours = JackOutputTotals();
    state.counters["lost_near_xrun"] = static_cast<double>(lostNear);
    state.counters["over_0.25ms_near_xrun"] = static_cast<double>(lateNear);
    state.counters["probe_missed_cycles"] = static_cast<double>(
        std::count_if(gaps.begin(), gaps.end(), [](const JackFrameProbe::Gap& g) { return g.lengthUs > 0; }));
    state.counters["probe_late_cycles"] = static_cast<double>(
        std::count_if(gaps.begin(), gaps.end(), [](const JackFrameProbe::Gap& g) { return g.lengthUs < 0; }));
    state.counters["probe_lost_events"] = static_cast<double>(probe.LostEvents());
    state.counters["our_missed_cycles"] = static_cast<double>(ours.missedCycles - before.missedCycles);
    state.counters["our_late_cycles"] = static_cast<double>(ours.repeatedCycles - before.repeatedCycles);
    state.counters["shifted_cycles"] = static_cast<double>(ours.shiftedCycles - before.shiftedCycles);
    state.counters["late_for_server"] = static_cast<double>(ours.lateForServer - before.lateForServer);
    state.counters["handed_over_late"] = static_cast<double>(ours.handedOverLate - before.handedOverLate);
    state.counters["lost"] = static_cast<double>(notes - arrived);
    state.counters["period_ms"] = probe.PeriodUs() / 1000.0;
    state.counters["xruns"] = probe.Xruns();
    state.counters["realtime_granted"] = e.timers->RealTimeGranted();
    ReportOffsets(state, points);
  }
}
BENCHMARK(BM_JackPlaybackByFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Thru: the probe sends note-ons at known frames into the engine's input; the echo's frame.
void BM_JackThruByFrame(benchmark::State& state) {
  if (!JackUp(state)) return;
  for (auto _ : state) {
    JackFrameProbe probe("bench-thru");
    Engine e;
    if (!probe.Ready() || e.engine->OpenOutput(e.Find(e.engine->GetOutputDevices(), "bench-thru")) != 1 ||
        e.engine->OpenInput(e.Find(e.engine->GetInputDevices(), "bench-thru")) != 1) {
      state.SkipWithError("the probe's JACK ports did not open");
      break;
    }
    e.engine->StartInput();
    const int count = 1000;
    std::mt19937 random(7);
    std::vector<int64_t> sent;
    int64_t t = JackFrameProbe::NowUs() + 50000;
    for (int i = 0; i < count; ++i) {
      t += 7000 + static_cast<int64_t>(random() % 3000);
      sent.push_back(t);
      probe.SendAt(PackMessage(0x90, 36 + i % 48, 100), t);
      probe.SendAt(PackMessage(0x80, 36 + i % 48, 0), t + 3000);
    }
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(t)) + 200ms);
    std::vector<double> latency;
    size_t next = 0;
    for (const auto& a : probe.Arrivals())
      if ((a.message & 0xF0) == 0x90 && next < sent.size()) latency.push_back((a.timeUs - sent[next++]) / 1000.0);
    state.counters["echoes"] = static_cast<double>(latency.size());
    state.counters["xruns"] = probe.Xruns();
    state.counters["period_ms"] = probe.PeriodUs() / 1000.0;
    state.counters["thru_p50_ms"] = Quantile(latency, 0.5);
    state.counters["thru_p99_ms"] = Quantile(latency, 0.99);
    state.counters["thru_max_ms"] = Quantile(latency, 1.0);
  }
}
BENCHMARK(BM_JackThruByFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Clicks against the notes due on the same beats, over tempo changes.
void BM_JackMetronomeByFrame(benchmark::State& state) {
  if (!JackUp(state)) return;
  for (auto _ : state) {
    JackFrameProbe probe("bench-click");
    Engine e;
    if (!probe.Ready() || e.engine->OpenOutput(e.Find(e.engine->GetOutputDevices(), "bench-click")) != 1) {
      state.SkipWithError("the probe's JACK port did not open");
      break;
    }
    const int beats = 120;
    SequenceHeader h;
    h.endTick = (beats + 1) * 480;
    CSequence* s = e.song.AddSequence(h);
    for (int b = 1; b <= beats; ++b) {
      if (b % 8 == 0) e.song.SetTempo(b * 480, 100 + (b * 7) % 90);
      CObjectEventNote* n = e.song.AddNote(s);
      n->tick = b * 480;
      n->endTick = b * 480 + 100;
      n->note = 60;
      n->velocity = 90;
    }
    e.song.SetSongEnd(beats * 480 + 100);
    e.song.SetMetronomeOn(1);
    e.PlayToEnd();
    std::vector<int64_t> clicks, notes;
    for (const auto& a : probe.Arrivals()) {
      if (a.message == PackMessage(0x90, 60, 90)) notes.push_back(a.timeUs);
      if ((a.message & 0xFF) == 0x99 && MessageData2(a.message) > 0) clicks.push_back(a.timeUs);
    }
    std::vector<double> apart;
    for (size_t i = 0; i < std::min(clicks.size(), notes.size()); ++i) apart.push_back(std::abs(clicks[i] - notes[i]) / 1000.0);
    state.counters["clicks"] = static_cast<double>(clicks.size());
    state.counters["click_note_p99_ms"] = Quantile(apart, 0.99);
    state.counters["click_note_max_ms"] = Quantile(apart, 1.0);
  }
}
BENCHMARK(BM_JackMetronomeByFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A take of notes sent at known frames: the stored tick against the sent time (480 per quarter,
// 120 BPM: a tick is 1.04 ms).
void BM_JackRecordingByFrame(benchmark::State& state) {
  if (!JackUp(state)) return;
  for (auto _ : state) {
    JackFrameProbe probe("bench-take");
    Engine e;
    if (!probe.Ready() || e.engine->OpenOutput(e.Find(e.engine->GetOutputDevices(), "bench-take")) != 1 ||
        e.engine->OpenInput(e.Find(e.engine->GetInputDevices(), "bench-take")) != 1) {
      state.SkipWithError("the probe's JACK ports did not open");
      break;
    }
    e.engine->StartInput();
    e.engine->SetPosition(0);
    e.engine->Play(RecordMode::kRecord);
    const int64_t start = e.engine->songStartUs.load();
    std::mt19937 random(11);
    std::vector<int64_t> sent;
    int64_t t = 100000;
    for (int i = 0; i < 500; ++i) {
      t += 9000 + static_cast<int64_t>(random() % 4000);
      sent.push_back(t);
      probe.SendAt(PackMessage(0x90, 60, 100), start + t);
      probe.SendAt(PackMessage(0x80, 60, 0), start + t + 4000);
    }
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(start + t)) + 300ms);
    e.engine->Stop();
    std::vector<double> error;
    size_t i = 0;
    for (CSequence* s = e.song.GetLists()->sequenceHead; s; s = s->next)
      for (CObjectEvent* ev = s->firstEvent; ev; ev = ev->next)
        if (ev->GetStatus() == kStatusNote && i < sent.size())
          error.push_back(std::abs(ev->tick * 500.0 / 480.0 - sent[i++] / 1000.0));
    state.counters["notes"] = static_cast<double>(error.size());
    state.counters["tick_error_p99_ms"] = Quantile(error, 0.99);
    state.counters["tick_error_max_ms"] = Quantile(error, 1.0);
    state.counters["over_1ms"] = static_cast<double>(std::count_if(error.begin(), error.end(), [](double d) { return d > 1.0; }));
  }
}
BENCHMARK(BM_JackRecordingByFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The built-in synthesizer's onsets, rendered block by block as its audio callback renders them:
// each onset against its ideal time, relative to the first.
void BM_BuiltinSynthOnsets(benchmark::State& state) {
  for (auto _ : state) {
    BuiltinSynthOptions options;
    options.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    options.audioDriver = "no-such-driver";
    auto synth = BuiltinSynthPort::Open(options);
    synth->WaitUntilReady();
    synth->BeginTimedRendering();
    const int rate = BuiltinSynthPort::kSampleRate, block = BuiltinSynthPort::kPeriodFrames;
    std::mt19937 random(5);
    std::vector<int64_t> due;
    int64_t t = 50000;
    for (int i = 0; i < 300; ++i) {
      t += 150000 + static_cast<int64_t>(random() % 20000);
      due.push_back(t);
      synth->SendAt(PackMessage(0x99, 76, 120), Microseconds(t));
      synth->SendAt(PackMessage(0x89, 76, 0), Microseconds(t + 20000));
    }
    const int frames = static_cast<int>((t + 200000) * rate / 1000000);
    std::vector<float> left(frames + block), right(frames + block);
    for (int at = 0; at < frames; at += block)
      synth->RenderBlock(left.data() + at, right.data() + at, block, static_cast<int64_t>(at * 1e6 / rate));
    std::vector<double> onsets;
    int quiet = 0;
    for (int i = 0; i < frames; ++i) {
      const bool loud = std::abs(left[i]) + std::abs(right[i]) > 0.01f;
      if (loud && quiet > 1500) onsets.push_back(i * 1e6 / rate);
      quiet = loud ? 0 : quiet + 1;
    }
    std::vector<double> error;
    for (size_t i = 1; i < std::min(onsets.size(), due.size()); ++i)
      error.push_back(std::abs((onsets[i] - onsets[0]) - static_cast<double>(due[i] - due[0])) / 1000.0);
    state.counters["onsets"] = static_cast<double>(onsets.size());
    state.counters["onset_error_p99_ms"] = Quantile(error, 0.99);
    state.counters["onset_error_max_ms"] = Quantile(error, 1.0);
  }
}
BENCHMARK(BM_BuiltinSynthOnsets)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The synthesizer's audio stream on its 256-frame periods, playing notes for 20 s: how often
// it fell behind, and the CPU the process takes playing and then stopped (needs the PulseAudio
// test server; run it with the machine busy to see what it sustains).
void BM_BuiltinSynthStream(benchmark::State& state) {
  if (!std::getenv("QUORLA_TEST_PULSE")) {
    state.SkipWithError("no PulseAudio server (start scripts/test-servers.sh and source its env)");
    for (auto _ : state) {
    }
    return;
  }
  for (auto _ : state) {
    BuiltinSynthOptions options;
    options.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    options.audioDriver = "pulseaudio";
    auto synth = BuiltinSynthPort::Open(options);
    if (!synth || !synth->WaitUntilReady()) {
      state.SkipWithError("the synthesizer's audio stream did not start");
      break;
    }
    std::this_thread::sleep_for(500ms);  // the stream settles
    const int before = synth->Underruns();
    const double cpuBefore = ProcessCpuSeconds();
    auto until = std::chrono::steady_clock::now() + 20s;
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
      synth->Send(PackMessage(0x90, 48 + i % 24, 100));
      std::this_thread::sleep_for(50ms);
      synth->Send(PackMessage(0x80, 48 + i % 24, 0));
    }
    state.counters["underruns"] = synth->Underruns() - before;
    state.counters["playing_cpu_percent"] = (ProcessCpuSeconds() - cpuBefore) / 20.0 * 100.0;
    // Stopped: the last tails fade, then what the stream costs while nothing sounds.
    std::this_thread::sleep_for(5s);
    const double idleBefore = ProcessCpuSeconds();
    std::this_thread::sleep_for(10s);
    state.counters["idle_cpu_percent"] = (ProcessCpuSeconds() - idleBefore) / 10.0 * 100.0;
    state.counters["buffer_ms"] = 2.0 * BuiltinSynthPort::kPeriodFrames * 1000.0 / BuiltinSynthPort::kSampleRate;
  }
}
BENCHMARK(BM_BuiltinSynthStream)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
