// The conversion against the PulseAudio test server: the built-in synthesizer plays a note to
// the null sink while the converter records the sink's monitor into a WAVE file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "capture/pulse_audio_system.h"
#include "capture/wave_converter.h"
#include "engine/midi_engine.h"
#include "engine/platform/system_midi_ports.h"
#include "engine/platform/thread_timer_service.h"
#include "model/settings.h"
#include "model/song.h"
#include "wave_file_reader.h"

using namespace std::chrono_literals;

namespace {

class QuietView : public WaveConversionView {
public:
  void Wake() override {}
  void SetProgress(int32_t) override {}
  void SetStartEnabled(int) override {}
  void SetCloseText(const char*) override {}
  void StopTimer() override {}
  void ShowMessage(const char* text, const char*, ConversionMessageIcon) override { messages.push_back(text); }
  bool AskYesNo(const char*) override { return true; }
  void CloseDialog() override { closed = 1; }
  std::vector<std::string> messages;
  int closed = 0;
};

// A null sink of this test's own, so other tests sounding on the server's default sink at the
// same time stay out of the recording. Unloaded when done; without pactl the default sink is used.
class PrivateSink {
public:
  PrivateSink() {
    name = "quorla_capture_" + std::to_string(::getpid());
    const std::string command = "pactl load-module module-null-sink sink_name=" + name + " rate=44100 channels=2";
    if (std::FILE* out = ::popen(command.c_str(), "r")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, out)) module = std::atoi(line);
      if (::pclose(out) != 0) module = -1;
    }
    if (module >= 0) ::setenv("PULSE_SINK", name.c_str(), 1);
  }
  ~PrivateSink() {
    if (module < 0) return;
    ::unsetenv("PULSE_SINK");
    const std::string command = "pactl unload-module " + std::to_string(module);
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not unload the test sink\n");
  }
  // The source that records what the sink plays.
  std::string Monitor() const { return module >= 0 ? name + ".monitor" : PulseAudioSystem::kMonitorSource; }

private:
  std::string name;
  int module = -1;
};

// The largest absolute 16-bit sample between two times, over both channels.
int PeakBetween(const ReadWave& wave, double from, double to) {
  const size_t frameBytes = wave.blockAlign;
  size_t first = static_cast<size_t>(from * wave.sampleRate) * frameBytes;
  size_t last = std::min(wave.samples.size(), static_cast<size_t>(to * wave.sampleRate) * frameBytes);
  int peak = 0;
  for (size_t i = first; i + 1 < last; i += 2) {
    const int16_t s = static_cast<int16_t>(wave.samples[i] | wave.samples[i + 1] << 8);
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  return peak;
}

}  // namespace

TEST(CaptureIntegration, RecordsTheBuiltInSynthesizerIntoAWaveFile) {
  const char* pulse = std::getenv("QUORLA_TEST_PULSE");
  if (!pulse || !*pulse) GTEST_SKIP() << "no PulseAudio test server (QUORLA_TEST_PULSE unset)";

  PrivateSink sink;
  Settings settings{};
  SetDefaultSettings(settings);
  settings.inputDevice = -1;
  settings.outputDevice = -2;  // opened below with the test's soundfont
  CSong song(&settings);
  song.Reset();
  BuiltinSynthOptions synth;
  synth.soundFont = QUORLA_TEST_SOUNDFONT;
  synth.audioDriver = "pulseaudio";
  CMidiEngine engine(&settings, std::make_unique<SystemMidiPorts>(synth), std::make_unique<ThreadTimerService>());
  engine.Init(&song);
  ASSERT_EQ(engine.OpenOutput(-1), 1);
  ASSERT_EQ(engine.WaitForOutput(), 1) << "soundfont and audio output";

  // 120 BPM: a note from 0.5 s to 1.0 s, the song ends at 1.5 s.
  SequenceHeader header;
  header.track = 0;
  header.endTick = 1440;
  CObjectEventNote* note = song.AddNote(song.AddSequence(header));
  note->tick = 480;
  note->endTick = 960;
  note->note = 60;
  note->velocity = 110;
  song.SetSongEnd(1440);
  engine.SetPosition(0);
  std::this_thread::sleep_for(300ms);  // the synthesizer's stream settles into silence

  // A folder of this run's own: another run of the suite on the machine must not empty it.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quorla-capture-integration-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "song.wav").string();

  PulseAudioSystem audio;
  QuietView view;
  {
    CWaveConverter converter(engine, path, audio);
    converter.Attach(&view);
    ASSERT_EQ(converter.OpenMixer(), 1);
    EXPECT_EQ(audio.Source(), PulseAudioSystem::kMonitorSource) << "the stereo mix line is selected";
    audio.SetSource(sink.Monitor());
    converter.InitRange();
    ASSERT_EQ(converter.Start(44100, 16, 2), 1);
    // The dialog's part: notices handled as they come, the timer every 100 ms.
    const auto start = std::chrono::steady_clock::now();
    auto nextTimer = start;
    while (!view.closed && std::chrono::steady_clock::now() - start < 10s) {
      converter.ProcessNotices();
      if (std::chrono::steady_clock::now() >= nextTimer) {
        converter.OnTimer();
        nextTimer += 100ms;
      }
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(view.closed, 1) << "the capture ended by itself at the song end";
    EXPECT_EQ(converter.Active(), 0);
    engine.Stop();
  }
  engine.Shutdown();

  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0], " Enregistrement reussi!  ");
  const ReadWave wave = ReadWaveFile(path);
  ASSERT_TRUE(wave.ok);
  EXPECT_EQ(wave.riff, "RIFF");
  EXPECT_EQ(wave.wave, "WAVE");
  EXPECT_EQ(wave.fmt, "fmt ");
  EXPECT_EQ(wave.fmtSize, 16u);
  EXPECT_EQ(wave.formatTag, 1);
  EXPECT_EQ(wave.channels, 2);
  EXPECT_EQ(wave.sampleRate, 44100u);
  EXPECT_EQ(wave.blockAlign, 4);
  EXPECT_EQ(wave.averageBytesPerSecond, 176400u);
  EXPECT_EQ(wave.bitsPerSample, 16);
  EXPECT_EQ(wave.dataSize, wave.samples.size());
  EXPECT_EQ(wave.riffSize, wave.dataSize + 36);
  EXPECT_EQ(wave.dataSize % 4, 0u);
  // About the song's 1.5 s, ended at the first timer tick after the end.
  const double seconds = wave.dataSize / 176400.0;
  EXPECT_GT(seconds, 1.4);
  EXPECT_LT(seconds, 2.5);
  // Silence before the note, sound while it plays (the sink adds some tens of ms of delay).
  // The file starts with the song: the note begins half a second in.
  double onset = -1;
  for (double t = 0; t < seconds && onset < 0; t += 0.01)
    if (PeakBetween(wave, t, t + 0.01) > 200) onset = t;
  const int before = PeakBetween(wave, 0.0, 0.4);
  const int during = PeakBetween(wave, 0.5, 1.0);
  RecordProperty("onset_ms", static_cast<int>(onset * 1000));
  RecordProperty("peak_before", before);
  RecordProperty("peak_during", during);
  EXPECT_LT(before, 50);
  EXPECT_GT(during, 500);
  EXPECT_GE(onset, 0.45);
  EXPECT_LE(onset, 0.65);
  std::filesystem::remove_all(folder);
}

namespace {

// What an input posted, for a test thread to wait on.
class NoticeLog : public AudioNoticeTarget {
public:
  void Post(const AudioNotice& notice) override {
    std::lock_guard<std::mutex> lock(mutex);
    kinds.push_back(notice.kind);
    changed.notify_all();
  }
  bool WaitFor(AudioNoticeKind kind, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); });
  }

private:
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<AudioNoticeKind> kinds;
};

// A PulseAudio server of this test alone, so ending it leaves the suite's server alone. The
// client side of the process is pointed at it while the object lives.
class OwnPulseServer {
public:
  OwnPulseServer() {
    char pattern[] = "/tmp/quorla-pulse-loss.XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder = pattern;
    const std::string runtime = folder + "/runtime";
    std::filesystem::create_directories(runtime + "/pulse");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string script = folder + "/server.pa";
    if (std::FILE* f = std::fopen(script.c_str(), "w")) {
      std::fputs("load-module module-null-sink sink_name=loss rate=44100 channels=2\n"
                 "load-module module-native-protocol-unix auth-anonymous=1\n"
                 "set-default-source loss.monitor\n",
                 f);
      std::fclose(f);
    }
    for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_COOKIE", "XDG_RUNTIME_DIR"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", (runtime + "/pulse").c_str(), 1);
    ::setenv("PULSE_STATE_PATH", (folder + "/state").c_str(), 1);
    ::setenv("PULSE_COOKIE", (folder + "/cookie").c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + runtime + "/pulse/native").c_str(), 1);
    pid = ::fork();
    if (pid == 0) {
      ::setsid();
      const std::string log = folder + "/server.log";
      std::freopen(log.c_str(), "w", stderr);
      ::execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
               "--disallow-exit", "-n", "-F", script.c_str(), "--use-pid-file=no", "--log-target=stderr",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~OwnPulseServer() {
    Stop();
    for (const auto& [name, value] : saved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  bool Started() const { return pid > 0; }
  // Ends the server as a crash or a logout would, from the client's side: the connection goes.
  void Stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }

private:
  std::string folder;
  pid_t pid = -1;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}  // namespace

// The input's server goes away while it records: it says so instead of going quiet.
TEST(CaptureIntegration, InputReportsTheLossOfItsServer) {
  const char* pulse = std::getenv("QUORLA_TEST_PULSE");
  if (!pulse || !*pulse) GTEST_SKIP() << "no PulseAudio test server (QUORLA_TEST_PULSE unset)";
  OwnPulseServer server;
  ASSERT_TRUE(server.Started());
  PulseAudioSystem audio;
  int devices = 0;
  for (int i = 0; i < 100 && !devices; ++i) {
    PulseAudioSystem probe;  // each asks the server once
    devices = probe.MixerDeviceCount();
    if (!devices) std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(devices, 1) << "the test's own server answers";
  NoticeLog log;
  const WaveFormat format = MakePcmFormat(44100, 16, 2);
  std::unique_ptr<AudioInput> input = audio.OpenInput(0, format, &log);
  ASSERT_TRUE(input);
  std::vector<uint8_t> data[2];
  AudioBufferHeader headers[2];
  for (int i = 0; i < 2; ++i) {
    data[i].assign(44100, 0);
    headers[i].data = data[i].data();
    headers[i].bufferLength = 44100;
    ASSERT_EQ(input->AddBuffer(&headers[i]), 1);
  }
  ASSERT_TRUE(log.WaitFor(AudioNoticeKind::InputOpened, 10s));
  ASSERT_EQ(input->Start(), 1);
  std::this_thread::sleep_for(200ms);
  server.Stop();
  EXPECT_TRUE(log.WaitFor(AudioNoticeKind::InputFailed, 5s));
  EXPECT_TRUE(log.WaitFor(AudioNoticeKind::BufferFilled, 0ms)) << "the buffers came back first";
  EXPECT_EQ(input->Close(), 1);
  EXPECT_TRUE(log.WaitFor(AudioNoticeKind::InputClosed, 0ms));
}
