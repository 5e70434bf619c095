#include "engine/platform/builtin_synth.h"

#include <fluidsynth.h>

#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/log.h"
#include "engine/platform/fluid_message.h"
#include "engine/platform/pulse_output.h"

namespace {

constexpr const char* kSoundFontFolder = "/usr/share/sounds/sf2";
// Due time of a message sent with Send: before everything scheduled, so it starts the next block.
constexpr int64_t kImmediate = INT64_MIN + 1;
// Staggered instances: a note starts within 8 frames (0.18 ms) of its sample.
constexpr int kInstances = 4;
// Frames rendered at once at most (longer callbacks are rendered in pieces).
constexpr int kChunk = 4096;
// FluidSynth's block: the staggered synthesizer skips silence a whole block at a time.
constexpr int kFluidBlockFrames = 64;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Set on the loader thread while it tries the drivers again: the failures of every new attempt
// are details, the first one was told.
thread_local bool retrying = false;
// While a soundfont loads, FluidSynth warns of every program change it cannot find a preset for
// yet; those programs are applied again once the soundfont is in, so the warnings are details.
std::atomic<int> soundFontsLoading{0};

// FluidSynth may log from its audio thread: its lines are handed over without waiting.
void FluidLog(int level, const char* text, void*) {
  const bool detail = retrying || StaggeredSynth::Echoing() || (level == FLUID_WARN && soundFontsLoading.load() > 0);
  qlog::Level ours = detail                ? qlog::Level::Debug
                     : level <= FLUID_ERR  ? qlog::Level::Error
                     : level == FLUID_WARN ? qlog::Level::Warning
                     : level == FLUID_INFO ? qlog::Level::Info
                                           : qlog::Level::Debug;
  qlog::WriteFromCallback(ours, "fluidsynth", text);
}

void SilenceFluidLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, FluidLog, nullptr);
    // Trying the JACK audio output must never launch a JACK server of its own.
    setenv("JACK_NO_START_SERVER", "1", 0);
  });
}

// An audio back end worth trying on this machine: ALSA needs its devices.
bool DriverUsable(const std::string& name) {
  std::error_code error;
  if (name == "alsa") return std::filesystem::exists("/dev/snd", error);
  return true;
}

}  // namespace

std::string FindSystemSoundFont() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path preferred = fs::path(kSoundFontFolder) / "default-GM.sf2";
  if (fs::exists(preferred, error)) return preferred.string();
  std::vector<std::string> found;
  for (fs::directory_iterator it(kSoundFontFolder, error), end; !error && it != end; it.increment(error)) {
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".sf2" && it->is_regular_file(error)) found.push_back(it->path().string());
  }
  std::sort(found.begin(), found.end());
  return found.empty() ? std::string() : found.front();
}

BuiltinSynthPort::BuiltinSynthPort(const BuiltinSynthOptions& options) {
  SilenceFluidLog();
  fluidSettings = new_fluid_settings();
  if (!fluidSettings) return;
  // Two periods of 256 frames (11.6 ms) kept the stream free of underruns here with every core
  // busy; a keyboard played through the synthesizer is heard that much later.
  fluid_settings_setint(fluidSettings, "audio.period-size", kPeriodFrames);
  fluid_settings_setint(fluidSettings, "audio.periods", 2);
  fluid_settings_setnum(fluidSettings, "synth.sample-rate", kSampleRate);
  StaggeredSynthOptions staggered;
  staggered.sampleRate = kSampleRate;
  staggered.instances = kInstances;
  // The loader thread loads the soundfont while messages are already taken.
  staggered.threadSafe = true;
  // The instances are rendered one after the other in the audio callback.
  staggered.shareSoundFont = true;
  synth = std::make_unique<StaggeredSynth>(staggered);
  if (!synth->Made()) {
    synth.reset();
    return;
  }
  scratch.resize(size_t{2} * kChunk);
  loader = std::thread([this, options] { Start(options); });
}

BuiltinSynthPort::~BuiltinSynthPort() {
  if (loader.joinable()) loader.join();
  pulse.reset();
  // A JACK stream whose server went away is given up, as in CloseStalledAudio; its callback
  // never runs again.
  if (driver && !(driverName == "jack" && CannotSound() == SoundProblem::NoAudioServer))
    delete_fluid_audio_driver(driver);
  synth.reset();
  if (fluidSettings) delete_fluid_settings(fluidSettings);
}

std::unique_ptr<BuiltinSynthPort> BuiltinSynthPort::Open(const BuiltinSynthOptions& options) {
  auto port = std::make_unique<BuiltinSynthPort>(options);
  if (!port->synth) return nullptr;
  return port;
}

void BuiltinSynthPort::Start(BuiltinSynthOptions options) {
  chosen = std::move(options);
  std::string path = chosen.soundFont.empty() ? FindSystemSoundFont() : chosen.soundFont;
  // Loading with the programs reset re-applies whatever program changes arrived meanwhile.
  if (!path.empty()) {
    soundFontsLoading.fetch_add(1);
    synth->LoadSoundFont(path);
    soundFontsLoading.fetch_sub(1);
  }
  if (path.empty()) qlog::Write(qlog::Level::Warning, "synthétiseur", "aucune banque de sons General MIDI trouvée");
  else if (!synth->HasSoundFont())
    qlog::Printf(qlog::Level::Warning, "synthétiseur", "la banque de sons « %s » ne se charge pas", path.c_str());
  else qlog::Printf(qlog::Level::Info, "synthétiseur", "banque de sons « %s »", path.c_str());
  OpenAudio();
  // Reading the soundfont and opening the audio output left megabytes of freed heap behind:
  // they go back to the system.
  malloc_trim(0);
  tried = true;
}

void BuiltinSynthPort::OpenAudio() {
  std::vector<std::string> candidates;
  if (!chosen.audioDriver.empty()) candidates.push_back(chosen.audioDriver);
  else candidates = {"pulseaudio", "alsa", "jack"};
  for (const std::string& name : candidates) {
    if (!DriverUsable(name)) continue;
    if (name == "pulseaudio") {
      if (OpenPulse()) return;
      continue;
    }
    if (fluid_settings_setstr(fluidSettings, "audio.driver", name.c_str()) != FLUID_OK) continue;
    // Messages are queued for the callback from the moment it may run.
    timed = true;
    stream.Opened(NowUs());  // its first callback may come before the driver is returned
    fluid_audio_driver_t* opened = new_fluid_audio_driver2(fluidSettings, &BuiltinSynthPort::AudioCallback, this);
    std::lock_guard<std::mutex> lock(mutex);
    if (opened) {
      driver = opened;
      driverName = name;
      audioOpen = true;
      qlog::Printf(retrying ? qlog::Level::Warning : qlog::Level::Info, "synthétiseur", "sortie audio %s%s",
                   name.c_str(), retrying ? " retrouvée" : "");
      return;
    }
    stream.Closed();
    timed = false;
    ApplyQueuedNow();
  }
  qlog::Write(retrying ? qlog::Level::Debug : qlog::Level::Warning, "synthétiseur",
              "aucun serveur audio : le synthétiseur intégré reste muet");
}

bool BuiltinSynthPort::OpenPulse() {
  // Messages are queued for the stream from the moment it may ask for its first block.
  timed = true;
  streamPaused = false;
  quietFrames = 0;
  stream.Opened(NowUs());  // its first block may be asked for before the stream is returned
  auto opened =
      PulseOutput::Open("Quorla", kSampleRate, kPeriodFrames, 2,
                        [this](float* left, float* right, int frames) { return StreamBlock(left, right, frames); });
  // The pointer is set apart from the rendering lock: resuming takes the stream's lock and then,
  // rendering, the rendering lock, so the two are never held the other way round.
  const bool playing = opened != nullptr;
  if (playing) {
    std::lock_guard<std::mutex> held(pulseMutex);
    pulse = std::move(opened);
    pausable = true;
  }
  std::lock_guard<std::mutex> lock(mutex);
  if (playing) {
    driverName = "pulseaudio";
    audioOpen = true;
    qlog::Printf(retrying ? qlog::Level::Warning : qlog::Level::Info, "synthétiseur", "sortie audio pulseaudio%s",
                 retrying ? " retrouvée" : "");
    return true;
  }
  if (!retrying) qlog::Write(qlog::Level::Info, "synthétiseur", "pas de serveur PulseAudio");
  stream.Closed();
  timed = false;
  ApplyQueuedNow();
  return false;
}

void BuiltinSynthPort::CloseStalledAudio() {
  fluid_audio_driver_t* closing = nullptr;
  std::unique_ptr<PulseOutput> closingPulse;
  bool jack = false;
  {
    std::lock_guard<std::mutex> held(pulseMutex);
    closingPulse = std::move(pulse);
    pausable = false;
    streamPaused = false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    closing = driver;
    jack = driverName == "jack";
    driver = nullptr;
    driverName.clear();
    audioOpen = false;
    stream.Closed();
  }
  // Outside the lock: the driver's thread may be waiting for it in the callback. A JACK client
  // whose server went away is cleaned up by the JACK library itself, and closing it again
  // crashes: that driver is given up, not deleted (a few bytes, once per lost server).
  if (closing && !jack) delete_fluid_audio_driver(closing);
  closingPulse.reset();
  std::lock_guard<std::mutex> lock(mutex);
  timed = false;
  ApplyQueuedNow();
  anchored = false;
}

SoundProblem BuiltinSynthPort::CannotSound() const {
  if (!synth) return SoundProblem::NoAudioServer;
  if (!tried.load()) return SoundProblem::Pending;
  if (!synth->HasSoundFont()) return SoundProblem::NoSoundFont;
  if (!audioOpen.load()) return SoundProblem::NoAudioServer;
  // A paused stream makes no callbacks on purpose.
  if (streamPaused.load()) return SoundProblem::None;
  return stream.Judge(NowUs());
}

void BuiltinSynthPort::RetrySound() {
  if (CannotSound() != SoundProblem::NoAudioServer || !synth) return;
  const int64_t now = NowUs();
  if (now - lastRetryUs.load() < kRetryEveryUs) return;
  lastRetryUs = now;
  // The loader has finished (tried is set last): its thread is joined and started again.
  if (loader.joinable()) loader.join();
  tried = false;
  loader = std::thread([this] {
    if (audioOpen.load()) {
      qlog::Write(qlog::Level::Warning, "synthétiseur", "le flux audio s'est arrêté : le serveur audio est parti");
      CloseStalledAudio();
    }
    retrying = true;
    OpenAudio();
    tried = true;
  });
}

bool BuiltinSynthPort::WaitUntilReady() {
  if (loader.joinable()) loader.join();
  std::lock_guard<std::mutex> lock(mutex);
  return ((driver != nullptr) || pulse) && synth && synth->HasSoundFont();
}

std::string BuiltinSynthPort::AudioDriver() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(mutex));
  return driverName;
}

int BuiltinSynthPort::Render(int16_t* interleaved, int frames) {
  if (!synth || frames <= 0) return 0;
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  Mix(left.data(), right.data(), frames);
  for (size_t f = 0; f < left.size(); ++f) {
    interleaved[2 * f] = static_cast<int16_t>(std::lround(std::clamp(left[f], -1.0f, 1.0f) * 32767.0f));
    interleaved[2 * f + 1] = static_cast<int16_t>(std::lround(std::clamp(right[f], -1.0f, 1.0f) * 32767.0f));
  }
  return 1;
}

void BuiltinSynthPort::Mix(float* left, float* right, int frames) {
  for (int done = 0; done < frames;) {
    const int n = std::min(kChunk, frames - done);
    synth->RenderMixed(n, left + done, right + done, scratch.data());
    done += n;
  }
  samplesRendered += frames;
}

uint32_t BuiltinSynthPort::SynthMessage(const TimedQueue::Item& item) {
  return item.kind == TimedQueue::Kind::Reset ? StaggeredSynth::kReset : item.message;
}

void BuiltinSynthPort::Apply(const TimedQueue::Item& item) { synth->ApplyNow(SynthMessage(item)); }

void BuiltinSynthPort::ApplyQueuedNow() {
  queue.Drain();
  TimedQueue::Item item;
  while (queue.PopDue(INT64_MAX, item)) Apply(item);
}

void BuiltinSynthPort::Send(uint32_t message) { SendAt(message, Microseconds(kImmediate)); }

void BuiltinSynthPort::SendAt(uint32_t message, Microseconds due) {
  if (!synth) return;
  if (timed.load()) {
    queue.Post(due.count(), message);
    posted.fetch_add(1);
    if (streamPaused.load()) ResumeStream();
    return;
  }
  std::lock_guard<std::mutex> lock(mutex);
  ApplyQueuedNow();  // what was queued while a driver was being tried
  synth->ApplyNow(message);
}

void BuiltinSynthPort::SendSysExAt(const uint8_t* bytes, size_t size, Microseconds due) {
  if (!synth) return;
  if (const uint32_t marker = synth->StoreSysEx(bytes, size)) SendAt(marker, due);
}

void BuiltinSynthPort::Withdraw() { WithdrawFrom(Microseconds(TimedQueue::kEverything)); }

void BuiltinSynthPort::WithdrawFrom(Microseconds from) {
  if (synth && timed.load()) queue.PostWithdraw(from.count());
}

void BuiltinSynthPort::Reset() {
  if (!synth) return;
  if (timed.load()) {
    queue.PostReset(kImmediate);
    posted.fetch_add(1);
    if (streamPaused.load()) ResumeStream();
    return;
  }
  std::lock_guard<std::mutex> lock(mutex);
  ApplyQueuedNow();
  synth->ApplyNow(StaggeredSynth::kReset);
}

Microseconds BuiltinSynthPort::SchedulingLeadUs() const {
  // A block is rendered about when its first sample's time comes (the stream's clock is anchored
  // to the callbacks), and two may be asked for at once.
  return Microseconds(timed.load() ? int64_t{2} * kPeriodFrames * 1000000 / kSampleRate : 0);
}

void BuiltinSynthPort::BeginTimedRendering() { timed = true; }

int BuiltinSynthPort::AudioCallback(void* data, int len, int, float*[], int nout, float* out[]) {
  auto* self = static_cast<BuiltinSynthPort*>(data);
  if (nout < 2 || len <= 0) {
    self->stream.Callback(NowUs());
    return FLUID_OK;
  }
  self->StreamBlock(out[0], out[1], len);
  return FLUID_OK;
}

bool BuiltinSynthPort::StreamBlock(float* left, float* right, int frames) {
  const uint64_t seen = posted.load();
  stream.Callback(NowUs());
  // The stream's clock: sample n sounds at anchor + n / rate. The anchor follows the callbacks
  // (they come with the audio server's jitter, and its clock runs apart from ours: 0.3 % for the
  // null sink here) within about a second, and jumps only after a stall or a pause.
  const double perSample = 1e6 / kSampleRate;
  const double candidate = static_cast<double>(NowUs()) - static_cast<double>(samplesRendered) * perSample;
  // A callback later than the two buffered periods left the server without audio.
  const bool behind = anchored && candidate - anchorUs > 2.0 * kPeriodFrames * perSample;
  if (behind && !wasBehind) underruns.fetch_add(1);
  wasBehind = behind;
  if (!anchored || std::fabs(candidate - anchorUs) > 20000.0) {
    anchorUs = candidate;
    anchored = true;
  } else {
    anchorUs += (candidate - anchorUs) / 128.0;
  }
  const double start = anchorUs + static_cast<double>(samplesRendered) * perSample;
  const int64_t skippedBefore = synth->SkippedFrames();
  RenderBlock(left, right, frames, static_cast<int64_t>(start));
  // Silence: the synthesizer skipped every whole block of it, and nothing waits for a later one.
  const int64_t skipped = synth->SkippedFrames() - skippedBefore;
  const bool silent =
      skipped > 0 && skipped == int64_t{frames / kFluidBlockFrames} * kFluidBlockFrames && queue.Scheduled() == 0;
  quietFrames = silent ? quietFrames + frames : 0;
  if (!pausable.load() || quietFrames * 1000000 < kQuietBeforePauseUs * kSampleRate) return false;
  // A message posted since this block began may have missed the pause: the stream plays on.
  streamPaused = true;
  if (posted.load() != seen) {
    streamPaused = false;
    return false;
  }
  quietFrames = 0;
  // The stream's clock starts afresh when it plays again (the pause is no underrun).
  anchored = false;
  wasBehind = false;
  return true;
}

void BuiltinSynthPort::ResumeStream() {
  std::lock_guard<std::mutex> held(pulseMutex);
  // The stall watch counts from the resumption, not from the last block before the pause: a
  // resumed stream starts afresh, as a new one does.
  if (streamPaused.exchange(false) && pulse) {
    stream.Opened(NowUs());
    pulse->Resume();
  }
}

int BuiltinSynthPort::RenderBlock(float* left, float* right, int frames, int64_t blockStartUs) {
  if (!synth || frames <= 0) return 0;
  std::lock_guard<std::mutex> lock(mutex);
  queue.Drain();
  const double framesPerUs = kSampleRate / 1e6;
  const int64_t endUs = blockStartUs + static_cast<int64_t>(std::ceil(frames / framesPerUs));
  TimedQueue::Item item;
  while (queue.PopDue(endUs, item)) {
    int64_t at = 0;
    if (item.dueUs > blockStartUs) at = std::llround(static_cast<double>(item.dueUs - blockStartUs) * framesPerUs);
    at = std::clamp<int64_t>(at, 0, frames - 1);
    synth->Route(FrameIndex(samplesRendered + at), SynthMessage(item));
  }
  Mix(left, right, frames);
  return 1;
}
