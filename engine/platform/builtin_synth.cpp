#include "engine/platform/builtin_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr const char* kSoundFontFolder = "/usr/share/sounds/sf2";

void QuietLog(int, const char*, void*) {}

void SilenceFluidLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, QuietLog, nullptr);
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
  fluid_settings_setint(fluidSettings, "audio.period-size", 1024);
  fluid_settings_setint(fluidSettings, "audio.periods", 2);
  fluid_settings_setnum(fluidSettings, "synth.sample-rate", 44100.0);
  fluid_settings_setint(fluidSettings, "synth.threadsafe-api", 1);
  synth = new_fluid_synth(fluidSettings);
  if (!synth) return;
  loader = std::thread([this, options] { Start(options); });
}

BuiltinSynthPort::~BuiltinSynthPort() {
  if (loader.joinable()) loader.join();
  if (driver) delete_fluid_audio_driver(driver);
  if (synth) delete_fluid_synth(synth);
  if (fluidSettings) delete_fluid_settings(fluidSettings);
}

std::unique_ptr<BuiltinSynthPort> BuiltinSynthPort::Open(const BuiltinSynthOptions& options) {
  auto port = std::make_unique<BuiltinSynthPort>(options);
  if (!port->synth) return nullptr;
  return port;
}

void BuiltinSynthPort::Start(BuiltinSynthOptions options) {
  std::string path = options.soundFont.empty() ? FindSystemSoundFont() : options.soundFont;
  // Loading with the programs reset re-applies whatever program changes arrived meanwhile.
  if (!path.empty()) soundFontId = fluid_synth_sfload(synth, path.c_str(), 1);
  std::vector<std::string> candidates;
  if (!options.audioDriver.empty()) candidates.push_back(options.audioDriver);
  else candidates = {"pulseaudio", "alsa", "jack"};
  for (const std::string& name : candidates) {
    if (!DriverUsable(name)) continue;
    if (fluid_settings_setstr(fluidSettings, "audio.driver", name.c_str()) != FLUID_OK) continue;
    fluid_audio_driver_t* opened = new_fluid_audio_driver(fluidSettings, synth);
    if (opened) {
      std::lock_guard<std::mutex> lock(mutex);
      driver = opened;
      driverName = name;
      break;
    }
  }
}

int BuiltinSynthPort::WaitUntilReady() {
  if (loader.joinable()) loader.join();
  std::lock_guard<std::mutex> lock(mutex);
  return driver && soundFontId.load() >= 0 ? 1 : 0;
}

std::string BuiltinSynthPort::AudioDriver() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(mutex));
  return driverName;
}

int BuiltinSynthPort::Render(int16_t* interleaved, int frames) {
  if (!synth || frames <= 0) return 0;
  return fluid_synth_write_s16(synth, frames, interleaved, 0, 2, interleaved, 1, 2) == FLUID_OK ? 1 : 0;
}

void BuiltinSynthPort::Deliver(uint32_t message) {
  int status = message & 0xF0;
  int channel = message & 0x0F;
  int d1 = (message >> 8) & 0x7F;
  int d2 = (message >> 16) & 0x7F;
  switch (status) {
    case 0x80: fluid_synth_noteoff(synth, channel, d1); break;
    case 0x90:
      if (d2 == 0) fluid_synth_noteoff(synth, channel, d1);
      else fluid_synth_noteon(synth, channel, d1, d2);
      break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, d1, d2); break;
    case 0xB0: fluid_synth_cc(synth, channel, d1, d2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, d1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, d1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, d1 | (d2 << 7)); break;
    default: break;  // system messages mean nothing to the synthesizer
  }
}

void BuiltinSynthPort::Send(uint32_t message) {
  if (!synth) return;
  std::lock_guard<std::mutex> lock(mutex);
  notes.Track(message);
  Deliver(message);
}

void BuiltinSynthPort::Reset() {
  if (!synth) return;
  std::lock_guard<std::mutex> lock(mutex);
  for (uint32_t off : notes.TakeNoteOffs()) Deliver(off);
  for (uint32_t m : SoundingNotes::ChannelSilence()) Deliver(m);
}
