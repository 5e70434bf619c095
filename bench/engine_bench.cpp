// Engine benchmarks: building and seeking the play lists of a large song, and the timing of
// real playback on the timer thread (with and without real-time priority, into a recording
// port and over JACK to a receiving client).
#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "engine/platform/system_midi_ports.h"
#include "engine/platform/thread_timer_service.h"
#include "model/settings.h"
#include "model/song.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchSong {
  Settings settings{};
  CSong song;
  explicit BenchSong(long notes, int spacingTicks, int lengthTicks) {
    SetDefaultSettings(settings);
    song.SetSettings(&settings);
    song.Reset();
    song.SetTempo(0, 120);
    CSequence* tracks[16];
    for (int t = 0; t < 16; ++t) {
      SequenceHeader h;
      h.track = t;
      h.endTick = static_cast<int32_t>(notes / 16 + 1) * spacingTicks * 16;
      tracks[t] = song.AddSequence(h);
    }
    for (long i = 0; i < notes; ++i) {
      CObjectEventNote* n = song.AddNote(tracks[i % 16]);
      n->tick = static_cast<int32_t>(i * spacingTicks);
      n->endTick = n->tick + lengthTicks;
      n->note = 36 + static_cast<int>(i % 48);
      n->velocity = 90;
    }
    song.SetSongEnd(static_cast<int32_t>(notes * spacingTicks + 480));
  }
};

void BM_BuildAndSeekPlayLists(benchmark::State& state) {
  static BenchSong big(1000000, 4, 3);
  CMidiEngine engine(&big.settings, std::make_unique<RecordingMidiPorts>(), std::make_unique<ManualTimerService>());
  engine.Init(&big.song);
  for (auto _ : state) {
    engine.BuildPlayLists();
    engine.SeekPlayLists(16, big.song.GetSongEnd() / 2);
    benchmark::DoNotOptimize(engine.GetPlayList(0).cursor);
  }
  long entries = 0, capacity = 0;
  for (int t = 0; t < 16; ++t) {
    entries += engine.GetPlayList(t).count;
    capacity += engine.GetPlayList(t).capacity;
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["bytes_per_entry"] = static_cast<double>(capacity * sizeof(PlayEntry)) / static_cast<double>(entries);
  engine.Shutdown();
}
BENCHMARK(BM_BuildAndSeekPlayLists)->Unit(benchmark::kMillisecond)->Iterations(5);

// Lateness of each note-on relative to its due time, and the drift from the first to the last.
struct Timing {
  std::mutex mutex;
  std::vector<std::pair<double, int>> arrivals;  // ms since the start, key
  Clock::time_point start;
  void Note(uint32_t message) {
    if ((message & 0xF0) != 0x90 || MessageData2(message) == 0) return;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::lock_guard<std::mutex> lock(mutex);
    arrivals.push_back({ms, static_cast<int>(MessageData1(message))});
  }
  void Report(benchmark::State& state, const CSong& song, int spacing, long expected) {
    std::lock_guard<std::mutex> lock(mutex);
    // Each arrival belongs to the latest note of its key that was due before it (notes of one key
    // are 48 notes apart), so a message lost on the way does not shift the others.
    std::vector<double> late;
    for (const auto& [ms, key] : arrivals) {
      long best = -1;
      for (long i = key - 36; i < expected; i += 48)
        if (song.TickToMs(TickPosition(static_cast<int>(i * spacing))).count() <= ms + 1.0) best = i;
      if (best >= 0) late.push_back(ms - song.TickToMs(TickPosition(static_cast<int>(best * spacing))).count());
    }
    state.counters["lost"] = static_cast<double>(expected - static_cast<long>(arrivals.size()));
    // Which note went missing: the arrivals of each key, in order, against that key's notes in
    // order; the first note of a key with fewer arrivals than due notes, and when it was due.
    std::vector<std::vector<double>> byKey(128);
    for (const auto& [ms, key] : arrivals) byKey[static_cast<size_t>(key)].push_back(ms);
    long firstLost = -1;
    for (int key = 36; key < 36 + 48; ++key) {
      size_t seen = 0;
      for (long i = key - 36; i < expected; i += 48) {
        const double due = song.TickToMs(TickPosition(static_cast<int>(i * spacing))).count();
        const auto& got = byKey[static_cast<size_t>(key)];
        if (seen < got.size() && got[seen] >= due - 1.0) {
          ++seen;
        } else if (firstLost < 0 || i < firstLost) {
          firstLost = i;
          break;
        }
      }
    }
    if (firstLost >= 0) {
      state.counters["first_lost_note"] = static_cast<double>(firstLost);
      state.counters["first_lost_due_ms"] = song.TickToMs(TickPosition(static_cast<int>(firstLost * spacing))).count();
    }
    if (late.empty()) {
      state.SkipWithError("no note arrived");
      return;
    }
    std::vector<double> sorted = late;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * sorted.size()))]; };
    state.counters["notes"] = static_cast<double>(late.size());
    state.counters["late_p50_ms"] = at(0.50);
    state.counters["late_p99_ms"] = at(0.99);
    state.counters["late_max_ms"] = sorted.back();
    // Drift: the mean lateness of the last tenth of the notes against that of the first tenth
    // (single notes land anywhere in the 10 ms tick, so their own difference says nothing).
    size_t tenth = std::max<size_t>(1, late.size() / 10);
    double first = 0, last = 0;
    for (size_t i = 0; i < tenth; ++i) {
      first += late[i];
      last += late[late.size() - 1 - i];
    }
    state.counters["drift_ms"] = (last - first) / static_cast<double>(tenth);
    state.counters["first_to_last_ms"] = late.back() - late.front();
  }
};

constexpr long kTimingNotes = 4000;
constexpr int kTimingSpacing = 14;  // ticks: 4000 notes in just under a minute at 120 BPM

long TimingNotes() {
  const char* v = std::getenv("QUORLA_BENCH_TIMING_NOTES");
  return v ? std::max(16L, std::atol(v)) : kTimingNotes;
}

void WaitForEnd(CMidiEngine& engine) {
  while (engine.playing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Plays the song from its start to its end and reports the timing of what arrived.
void PlayTimed(CMidiEngine& engine, Timing& timing, benchmark::State& state, CSong& song,
               const ThreadTimerService& service) {
  engine.SetPosition(0);
  timing.start = Clock::now();
  engine.Play(RecordMode::kPlayOnly);
  WaitForEnd(engine);
  engine.Shutdown();
  timing.Report(state, song, kTimingSpacing, TimingNotes());
  state.counters["realtime_granted"] = service.RealTimeGranted();
}

// Hand-off to the port: the moment the playback tick gives the message to the output.
void BM_PlaybackLateness(benchmark::State& state) {
  const bool realTime = state.range(0) != 0;
  BenchSong song(TimingNotes(), kTimingSpacing, 10);
  for (auto _ : state) {
    Timing timing;
    auto timers = std::make_unique<ThreadTimerService>(realTime ? ThreadTimerService::Priority::RealTime
                                                                : ThreadTimerService::Priority::Normal);
    ThreadTimerService* service = timers.get();
    auto factory = std::make_unique<RecordingMidiPorts>();
    factory->SetSendHook([&](uint32_t m) { timing.Note(m); });
    song.settings.outputDevice = 0;
    song.settings.inputDevice = -1;
    CMidiEngine engine(&song.settings, std::move(factory), std::move(timers));
    engine.Init(&song.song);
    PlayTimed(engine, timing, state, song.song, *service);
  }
}
BENCHMARK(BM_PlaybackLateness)->ArgName("ask_realtime")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Counts the JACK server's xruns while it lives. A cycle that a client does not finish in
// time is dropped with the MIDI its ports carried, so a note lost over JACK while this count
// grew was lost by the server, not by the engine.
class XrunCounter {
public:
  XrunCounter() {
    client = jack_client_open("bench-xruns", JackNoStartServer, nullptr);
    if (client == nullptr) return;
    jack_set_xrun_callback(client, [](void* self) { return ++static_cast<XrunCounter*>(self)->xruns, 0; }, this);
    if (jack_activate(client) != 0) {
      jack_client_close(client);
      client = nullptr;
    }
  }
  ~XrunCounter() {
    if (client != nullptr) jack_client_close(client);
  }
  XrunCounter(const XrunCounter&) = delete;
  XrunCounter& operator=(const XrunCounter&) = delete;
  int Count() const { return client != nullptr ? xruns.load() : -1; }

private:
  jack_client_t* client = nullptr;
  std::atomic<int> xruns{0};
};

// Over a JACK port to a client of its own: arrival in the client's callback.
void BM_JackPlaybackLateness(benchmark::State& state) {
  if (!std::getenv("QUORLA_TEST_JACK")) {
    state.SkipWithError("no JACK server (start scripts/test-servers.sh and source its env)");
    for (auto _ : state) {
    }
    return;
  }
  const bool realTime = state.range(0) != 0;
  BenchSong song(TimingNotes(), kTimingSpacing, 10);
  for (auto _ : state) {
    Timing timing;
    RtMidiIn probe(RtMidi::UNIX_JACK, "bench-probe");
    probe.setCallback(
        [](double, std::vector<unsigned char>* bytes, void* context) {
          uint32_t m = 0;
          for (size_t i = 0; i < bytes->size() && i < 3; ++i) m |= static_cast<uint32_t>((*bytes)[i]) << (8 * i);
          static_cast<Timing*>(context)->Note(m);
        },
        &timing);
    probe.openVirtualPort("in");
    auto timers = std::make_unique<ThreadTimerService>(realTime ? ThreadTimerService::Priority::RealTime
                                                                : ThreadTimerService::Priority::Normal);
    ThreadTimerService* service = timers.get();
    song.settings.inputDevice = -1;
    song.settings.outputDevice = -2;
    CMidiEngine engine(&song.settings, std::make_unique<SystemMidiPorts>(), std::move(timers));
    engine.Init(&song.song);
    int device = -2;
    for (const MidiDeviceInfo& d : engine.GetOutputDevices())
      if (d.name.find("bench-probe") != std::string::npos) device = d.index;
    if (engine.OpenOutput(device) != 1) {
      state.SkipWithError("the probe's JACK port did not open");
      break;
    }
    XrunCounter xruns;
    PlayTimed(engine, timing, state, song.song, *service);
    state.counters["server_xruns"] = xruns.Count();
  }
}
BENCHMARK(BM_JackPlaybackLateness)->ArgName("ask_realtime")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
