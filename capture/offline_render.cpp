#include "capture/offline_render.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/offline_synth_port.h"
#include "engine/play_list.h"
#include "model/settings.h"
#include "model/song.h"
#include "model/tempo_map.h"
#include "model/time_units.h"

namespace {

// The clock moves this far between two rounds of rendering.
constexpr Milliseconds kStep(1000);
// Rendering trails the clock by this much, so each message is in before its samples are made
// (the playback tick hands out what fell due since the last tick, 10 ms apart).
constexpr Microseconds kLag(50000);
// The tail ends at the first piece this long whose peak is below -90 dBFS.
constexpr FrameCount kTailPiece(1024);
const float kSilence = std::pow(10.0f, -90.0f / 20.0f);

// Output -1 is the offline synthesizer; there is no input.
class OfflinePorts : public MidiPortFactory {
public:
  OfflinePorts(OfflineSynthOptions options, TimerService* clock) : options(std::move(options)), clock(clock) {}
  std::vector<MidiDeviceInfo> ListOutputs() override { return {{-1, "Synthétiseur hors ligne"}}; }
  std::vector<MidiDeviceInfo> ListInputs() override { return {}; }
  std::unique_ptr<MidiOutPort> OpenOutput(int device) override {
    if (device != -1) return nullptr;
    auto port = std::make_unique<OfflineSynthPort>(options, clock);
    opened = port.get();
    return port;
  }
  std::unique_ptr<MidiInPort> OpenInput(int, MidiInputCallback) override { return nullptr; }
  OfflineSynthPort* opened = nullptr;

private:
  OfflineSynthOptions options;
  TimerService* clock;
};

// A render is the song once through, without the click: the metronome and the loop switch are
// off while it runs (a loop would never reach the end) and as they were afterwards.
class PlaybackSwitchesOff {
public:
  explicit PlaybackSwitchesOff(CSong& song)
      : song(song), metronome(song.GetMetronomeOn()), loop(song.GetTransportOption()) {
    song.SetMetronomeOn(0);
    song.SetTransportOption(0);
  }
  ~PlaybackSwitchesOff() {
    song.SetMetronomeOn(metronome);
    song.SetTransportOption(loop);
  }

private:
  CSong& song;
  int metronome;
  int loop;
};

}  // namespace

// The last tick at which playback sends anything from `from` on, within the song's end (playback
// stops there); -1 when it sends nothing.
static int32_t LastEventTick(const CMidiEngine& engine, const CSong& song) {
  int32_t last = -1;
  for (int t = 0; t < 16; ++t) {
    const PlayList& list = engine.GetPlayList(t);
    if (list.count > 0) last = std::max(last, list.entries[list.count - 1].tick);
  }
  return std::min(last, song.GetSongEnd());
}

RenderResult RenderSongToFile(CSong& song, const std::string& path, const OfflineRenderOptions& options,
                              const RenderProgress& progress, RenderReport* report) {
  RenderReport unused;
  RenderReport& told = report ? *report : unused;
  told = RenderReport{};
  const AudioFileType type = AudioFileTypeOfPath(path);
  if (type == AudioFileType::kUnknown || options.sampleRate < 8000 || options.sampleRate > 192000)
    return RenderResult::kBadFormat;
  if (type == AudioFileType::kFlac && options.sampleFormat != AudioSampleFormat::kPcm16)
    return RenderResult::kBadFormat;
  const int32_t from = std::max(0, options.fromTick);
  if (options.toTick >= 0 && options.toTick <= from) return RenderResult::kBadRange;

  Settings settings;
  SetDefaultSettings(settings);
  settings.outputDevice = -1;
  settings.inputDevice = -1;
  auto timers = std::make_unique<ManualTimerService>();
  ManualTimerService* clock = timers.get();
  OfflineSynthOptions synthOptions;
  synthOptions.soundFont = options.soundFont;
  synthOptions.sampleRate = options.sampleRate;
  synthOptions.instances = options.instances;
  auto ports = std::make_unique<OfflinePorts>(synthOptions, clock);
  OfflinePorts* portList = ports.get();
  PlaybackSwitchesOff switches(song);
  CMidiEngine engine(&settings, std::move(ports), std::move(timers));
  engine.Init(&song);
  OfflineSynthPort* port = portList->opened;
  if (port) {
    told.soundFont = port->SoundFontPath();
    told.soundFontProblem = port->SoundFontLoadProblem();
  }
  if (!port || !port->WaitUntilReady()) {
    engine.Shutdown();
    return RenderResult::kNoSoundFont;
  }

  // Without --to the render ends with the last event played (then its tail), not at a song end
  // that may lie far past it.
  engine.BuildPlayLists();
  int32_t to = options.toTick;
  if (to < 0) {
    // Nothing after the start of the song (its first settings at tick 0 at most): empty.
    to = LastEventTick(engine, song);
    if (to <= from) {
      engine.Shutdown();
      return from == 0 ? RenderResult::kEmptySong : RenderResult::kBadRange;
    }
  }

  const TempoMap map = song.BuildTempoMap();
  const Microseconds range = map.TickToUs(TickPosition(to)) - map.TickToUs(TickPosition(from));
  const double rangeSeconds = static_cast<double>(range.count()) / 1e6;
  const double tailSeconds = std::max(0.0, options.tailSeconds);
  told.seconds = rangeSeconds + tailSeconds;
  if (told.seconds > kLongestRenderSeconds) {
    engine.Shutdown();
    return RenderResult::kTooLong;
  }

  engine.SetPosition(from);
  const Microseconds origin = clock->NowUs();
  port->SetOrigin(origin);
  const Microseconds end = origin + range;
  const FrameIndex endFrame = port->FrameAt(end);
  const FrameCount tailLimit(static_cast<int64_t>(tailSeconds * options.sampleRate));
  const double expected = static_cast<double>((endFrame + tailLimit).value());

  AudioFileWriter writer;
  if (!writer.Create(path, type, options.sampleRate, options.sampleFormat, (endFrame + tailLimit).value())) {
    told.writeFailure = writer.Failure();
    engine.Shutdown();
    return RenderResult::kWriteFailed;
  }
  bool cancelled = false;
  auto goOn = [&] {
    if (progress && progress(std::min(1.0, static_cast<double>(port->Rendered().value()) / expected)) == 0)
      cancelled = true;
    return !cancelled;
  };
  bool writeFailed = false;
  const FrameSink toFile = [&](const float* left, const float* right, int frames) {
    if (!writer.Append(left, right, frames)) writeFailed = true;
    return !writeFailed;
  };

  if (!engine.Play(RecordMode::kPlayOnly)) {
    engine.Shutdown();
    return RenderResult::kWriteFailed;
  }
  for (;;) {
    clock->Advance(kStep);
    const Microseconds settled = clock->NowUs() - kLag;
    if (settled >= end) break;
    if (port->RenderTo(port->FrameAt(settled), toFile) == 0 || !goOn()) break;
  }
  if (!writeFailed && !cancelled) {
    // Every message before the end is in: release there, then the engine's stop is not heard.
    port->ReleaseAt(end);
    engine.Stop();
    if (port->RenderTo(endFrame, toFile) != 0) {
      FrameCount tail(0);
      bool quiet = false;
      const FrameSink tailToFile = [&](const float* left, const float* right, int frames) {
        float peak = 0.0f;
        for (int i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        if (peak < kSilence) {
          quiet = true;
          return 0;
        }
        return toFile(left, right, frames);
      };
      while (tail < tailLimit && !quiet && !writeFailed && goOn()) {
        const FrameCount piece = std::min(kTailPiece, tailLimit - tail);
        port->RenderTo(port->Rendered() + piece, tailToFile);
        tail += piece;
      }
    }
  }
  engine.Stop();
  engine.Shutdown();
  told.frames = writer.Frames();
  if (cancelled) return RenderResult::kCancelled;
  if (writeFailed || !writer.Finish()) {
    told.writeFailure = writer.Failure();
    return RenderResult::kWriteFailed;
  }
  if (progress) progress(1.0);
  return RenderResult::kDone;
}
