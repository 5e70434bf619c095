#include "engine/platform/staggered_synth.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/platform/fluid_message.h"
#include "engine/platform/sounding_notes.h"
#include "model/midi_status.h"

namespace {

// FluidSynth renders in blocks of this many frames; a message only takes effect between blocks.
constexpr int64_t kBlockFrames = 64;
// A marker that ends, on one channel, the voices of one exclusive class (an undefined system
// status, the channel in bits 8-15 and the class in bits 16-31).
constexpr uint32_t kChokeStatus = 0xF9;
constexpr int kVoiceListSize = 1024;
// Messages routed to an instance ahead of its rendering without allocating (more still fit).
constexpr size_t kPendingRoom = 4096;
constexpr size_t kKnownClasses = 4096;
// Voices kept free ahead of the notes while an instance has only its first voices: far more than
// one note of a soundfont starts.
constexpr int kSpareVoices = 32;
// A peak below this (-120 dB) is silence.
constexpr float kSilence = 1e-6f;

// Block boundaries of an instance whose synthesizer runs `delay` frames ahead of the output.
int64_t NearestBlockStart(int64_t frame, int64_t delay) {
  return (frame + delay + kBlockFrames / 2) / kBlockFrames * kBlockFrames - delay;
}
int64_t NextBlockStart(int64_t frame, int64_t delay) {
  return (frame + delay + kBlockFrames - 1) / kBlockFrames * kBlockFrames - delay;
}

fluid_synth_t* MakeSynth(fluid_settings_t*& settings, int sampleRate, bool threadSafe, int polyphony = 0) {
  settings = new_fluid_settings();
  if (!settings) return nullptr;
  fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
  if (polyphony > 0) fluid_settings_setint(settings, "synth.polyphony", polyphony);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setint(settings, "synth.threadsafe-api", threadSafe ? 1 : 0);
  return new_fluid_synth(settings);
}

// FluidSynth reads a soundfont's samples in an OpenMP team as large as the machine, whose threads
// then spin for a while waiting for work that never comes: with five loads that was a third of a
// short render's CPU time. The team of the loading thread is one thread (the reading is no slower);
// the runtime is the library's own, found in the process rather than linked.
void LoadWithoutOpenMpTeam() {
  using SetThreads = void (*)(int);
  static const auto setThreads = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (setThreads) setThreads(1);
}

thread_local bool echoing = false;

// Marks what this thread does to one instance as an echo of the first.
class EchoScope {
public:
  explicit EchoScope(bool echo) : saved(echoing) { echoing = echo; }
  ~EchoScope() { echoing = saved; }
  EchoScope(const EchoScope&) = delete;
  EchoScope& operator=(const EchoScope&) = delete;

private:
  bool saved;
};

}  // namespace

bool StaggeredSynth::Echoing() { return echoing; }

const char* SoundFontProblem(const std::string& path) {
  if (path.empty()) return "aucune banque de sons indiquée";
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return errno == EACCES ? "accès refusé" : "fichier introuvable";
  if (!S_ISREG(status.st_mode)) return "ce n'est pas un fichier ordinaire";
  // Non-blocking: the name may have become a pipe since.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? "accès refusé" : "illisible";
  unsigned char head[12] = {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const ssize_t got = regular ? read(fd, head, sizeof head) : 0;
  close(fd);
  if (!regular) return "ce n'est pas un fichier ordinaire";
  if (got != static_cast<ssize_t>(sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "sfbk", 4) != 0)
    return "ce n'est pas une banque de sons SoundFont 2 (.sf2)";
  return nullptr;
}

struct StaggeredSynth::Instance {
  struct Pending {
    int64_t start;  // the block the message takes effect at
    uint32_t message;
  };

  Instance() { pending.reserve(kPendingRoom); }
  ~Instance() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }

  void Deliver(uint32_t message) { ApplyToFluidSynth(synth, message); }

  // What FluidSynth does to the voices of a note's exclusive class when the note starts (a closed
  // hi-hat ends an open one): their envelopes are sped up and they are released.
  void Choke(uint32_t message) {
    const int channel = static_cast<int>((message >> 8) & 0x0F);
    const int exclusiveClass = static_cast<int>(message >> 16);
    fluid_voice_t* voices[kVoiceListSize];
    fluid_synth_get_voicelist(synth, voices, kVoiceListSize, -1);
    for (int i = 0; i < kVoiceListSize && voices[i]; ++i) {
      fluid_voice_t* voice = voices[i];
      if (fluid_voice_get_channel(voice) != channel ||
          static_cast<int>(fluid_voice_gen_get(voice, GEN_EXCLUSIVECLASS)) != exclusiveClass)
        continue;
      fluid_voice_gen_set(voice, GEN_EXCLUSIVECLASS, 0);
      fluid_voice_gen_set(voice, GEN_VOLENVRELEASE, -200);
      fluid_voice_update_param(voice, GEN_VOLENVRELEASE);
      fluid_voice_gen_set(voice, GEN_MODENVRELEASE, -200);
      fluid_voice_update_param(voice, GEN_MODENVRELEASE);
      fluid_synth_stop(synth, fluid_voice_get_id(voice));
    }
  }

  void Apply(uint32_t message) {
    touched = true;
    if ((message & 0xFF) == kChokeStatus) {
      Choke(message);
      return;
    }
    if (SysExStore::IsMarker(message)) {
      // FluidSynth takes a message without its F0 and F7; an escape's bytes mean nothing to it.
      const std::vector<uint8_t>* bytes = sysEx ? sysEx->Get(message) : nullptr;
      if (bytes && bytes->size() >= 2 && bytes->front() == kStatusSysEx) {
        const size_t end = bytes->back() == kStatusSysExEnd ? bytes->size() - 1 : bytes->size();
        fluid_synth_sysex(synth, reinterpret_cast<const char*>(bytes->data() + 1), static_cast<int>(end - 1), nullptr,
                          nullptr, nullptr, 0);
      }
      return;
    }
    if (message == kReset || message == kRelease) {
      notes.EndAll([this](uint32_t off) { Deliver(off); });
      SoundingNotes::EachChannelSilence([&](uint32_t m) {
        // A release lets the notes ring out: sustain off only, no all-sound-off.
        if (message == kRelease && ((m >> 8) & 0x7F) != 64) return;
        Deliver(m);
      });
      return;
    }
    if (voices < fullVoices && (message & 0xF0) == kStatusNote && ((message >> 16) & 0x7F) > 0) MakeVoicesAhead();
    notes.Track(message);
    Deliver(message);
  }

  // The rest of the polyphony is made before the voices in use come near the voices made, so a
  // note never takes the voice of another that a whole polyphony would have let sound on. Once
  // per instance, on the rendering thread, when a passage first gets dense.
  void MakeVoicesAhead() {
    if (fluid_synth_get_active_voice_count(synth) + kSpareVoices < voices) return;
    if (fluid_synth_set_polyphony(synth, fullVoices) == FLUID_OK) voices = fullVoices;
  }

  void ApplyPending() {
    for (const Pending& p : pending) Apply(p.message);
    pending.clear();
  }

  // Renders the next frames into left/right, applying each pending message at its block.
  void Render(int frames, float* left, float* right) {
    if (!started) {
      // The synthesizer runs ahead by its delay, so its blocks fall between the others'. Done
      // just before the first frames, not when made: what FluidSynth holds of a block it rendered
      // ahead does not survive a soundfont load in between.
      started = true;
      if (delay > 0) {
        float ahead[kBlockFrames];
        fluid_synth_write_float(synth, static_cast<int>(delay), ahead, 0, 1, ahead, 0, 1);
      }
    }
    size_t next = 0;
    const int64_t from = position, to = position + frames;
    while (position < to) {
      const int64_t boundary = NextBlockStart(position, delay);
      if (position == boundary) {
        while (next < pending.size() && pending[next].start <= position) Apply(pending[next++].message);
      }
      int64_t stop = to;
      if (next < pending.size()) stop = std::min(stop, std::max(pending[next].start, boundary));
      const int offset = static_cast<int>(position - from);
      fluid_synth_write_float(synth, static_cast<int>(stop - position), left, offset, 1, right, offset, 1);
      position = stop;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(next));
    touched = false;
  }

  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int voices = 0;        // voices made
  int fullVoices = 0;    // FluidSynth's polyphony
  int64_t delay = 0;     // frames the synthesizer's blocks run ahead of the output
  int64_t position = 0;  // frames rendered
  bool started = false;  // rendered ahead by its delay
  SoundingNotes routed;  // notes handed to this instance and not yet ended, at routing time
  int64_t notesGiven = 0;
  SoundingNotes notes;  // notes applied and not yet ended
  // A message was applied since the last frames rendered: FluidSynth counts the voices it starts
  // only once it renders.
  bool touched = false;
  std::vector<Pending> pending;
  const SysExStore* sysEx = nullptr;  // the owner's
};

StaggeredSynth::StaggeredSynth(const StaggeredSynthOptions& options)
    : sampleRate(std::clamp(options.sampleRate, 8000, 192000)),
      spread(std::max<int64_t>(0, options.spreadFrames)),
      shareSoundFont(options.shareSoundFont),
      known(kKnownClasses) {
  const int count = std::clamp(options.instances, 1, 16);
  int full = 256;
  if (fluid_settings_t* defaults = new_fluid_settings()) {
    fluid_settings_getint_default(defaults, "synth.polyphony", &full);
    delete_fluid_settings(defaults);
  }
  const int first = options.firstVoices > 0 ? std::min(options.firstVoices, full) : full;
  for (int i = 0; i < count; ++i) {
    auto instance = std::make_unique<Instance>();
    instance->synth = MakeSynth(instance->settings, sampleRate, options.threadSafe, first);
    if (!instance->synth) return;
    instance->voices = fluid_synth_get_polyphony(instance->synth);
    instance->fullVoices = std::max(full, instance->voices);
    instance->delay = kBlockFrames * i / count;
    instance->sysEx = &sysEx;
    instances.push_back(std::move(instance));
  }
  probe = std::make_unique<Instance>();
  // The probe is never given a note: a voice is all it needs (each costs about 10 kB).
  probe->synth = MakeSynth(probe->settings, sampleRate, options.threadSafe, 1);
  made = probe->synth != nullptr;
}

StaggeredSynth::~StaggeredSynth() {
  if (!shareSoundFont) return;
  // The instances that play the first one's soundfont give it back before they go (their
  // voices end as they go, while the samples are still there); the first goes last.
  auto giveBack = [](Instance* instance) {
    if (instance == nullptr || instance->synth == nullptr) return;
    while (fluid_synth_sfcount(instance->synth) > 0)
      fluid_synth_remove_sfont(instance->synth, fluid_synth_get_sfont(instance->synth, 0));
  };
  for (size_t i = 1; i < instances.size(); ++i) giveBack(instances[i].get());
  giveBack(probe.get());
  probe.reset();
  while (instances.size() > 1) instances.pop_back();
}

bool StaggeredSynth::LoadSoundFont(const std::string& path) {
  if (!made || SoundFontProblem(path)) return false;
  // One after the other: FluidSynth keeps the sample data of a file once for all synthesizers,
  // so only the first load reads it.
  LoadWithoutOpenMpTeam();
  bool all = true;
  if (shareSoundFont) {
    all = !instances.empty() && fluid_synth_sfload(instances[0]->synth, path.c_str(), 1) >= 0;
    fluid_sfont_t* loaded = all ? fluid_synth_get_sfont(instances[0]->synth, 0) : nullptr;
    EchoScope echo(true);
    for (size_t i = 1; loaded && i < instances.size(); ++i) fluid_synth_add_sfont(instances[i]->synth, loaded);
    if (loaded) fluid_synth_add_sfont(probe->synth, loaded);
    soundFontLoaded = all;
    return all;
  }
  for (size_t i = 0; i < instances.size(); ++i) {
    EchoScope echo(i > 0);
    all = fluid_synth_sfload(instances[i]->synth, path.c_str(), 1) >= 0 && all;
  }
  EchoScope echo(true);
  if (all) fluid_synth_sfload(probe->synth, path.c_str(), 1);
  soundFontLoaded = all;
  return all;
}

int StaggeredSynth::Voices(size_t index) const { return index < instances.size() ? instances[index]->voices : 0; }

FrameIndex StaggeredSynth::Rendered() const { return FrameIndex(instances.empty() ? 0 : instances[0]->position); }

void StaggeredSynth::Route(FrameIndex at, uint32_t message) {
  if (!made) return;
  const int64_t frame = at.value();
  auto give = [&](Instance& instance, uint32_t m) {
    instance.pending.push_back(Instance::Pending{NearestBlockStart(frame, instance.delay), m});
  };
  if (message == kReset || message == kRelease) {
    for (auto& instance : instances) {
      instance->routed.EndAll([](uint32_t) {});
      give(*instance, message);
    }
    return;
  }
  const uint32_t status = message & 0xF0;
  const uint32_t channel = message & 0x0F;
  // The probe follows bank and program, to read the classes of the instrument in use.
  if (status == kStatusControlChange || status == kStatusProgramChange) {
    EchoScope echo(true);
    probe->Deliver(message);
  }
  if (status != kStatusNote || ((message >> 16) & 0x7F) == 0) {
    // Channel state, note-offs and key pressure reach every instance: a note-off ends the key
    // wherever it sounds, as it ends every voice of that key in one synthesizer.
    for (auto& instance : instances) {
      instance->routed.Track(message);
      give(*instance, message);
    }
    return;
  }
  // The note starts on the least busy of the instances whose block boundary is within the
  // spread of its frame, else on the nearest.
  size_t chosen = 0;
  int64_t bestOff = INT64_MAX;
  int64_t bestLoad = INT64_MAX;
  for (size_t i = 0; i < instances.size(); ++i) {
    const int64_t off = std::llabs(NearestBlockStart(frame, instances[i]->delay) - frame);
    const int64_t load = off <= spread ? instances[i]->notesGiven : INT64_MAX;
    if (load < bestLoad || (load == bestLoad && off < bestOff)) {
      bestLoad = load;
      bestOff = off;
      chosen = i;
    }
  }
  ++instances[chosen]->notesGiven;
  const uint32_t key = (message >> 8) & 0x7F;
  const uint32_t off = kStatusNoteOff | channel | (key << 8);
  for (size_t i = 0; i < instances.size(); ++i) {
    Instance& instance = *instances[i];
    if (i == chosen || !instance.routed.IsSounding(channel, key)) continue;
    instance.routed.Track(off);
    give(instance, off);
  }
  const int exclusiveClass = ExclusiveClass(channel, key);
  if (exclusiveClass > 0) {
    const uint32_t choke = kChokeStatus | (channel << 8) | (static_cast<uint32_t>(exclusiveClass) << 16);
    for (size_t i = 0; i < instances.size(); ++i)
      if (i != chosen) give(*instances[i], choke);
  }
  instances[chosen]->routed.Track(message);
  give(*instances[chosen], message);
}

void StaggeredSynth::ApplyNow(uint32_t message) {
  if (!made) return;
  Route(Rendered(), message);
  for (size_t i = 0; i < instances.size(); ++i) {
    EchoScope echo(i > 0);
    instances[i]->ApplyPending();
  }
}

void StaggeredSynth::RenderInstance(size_t index, int frames, float* left, float* right) {
  if (index >= instances.size() || frames <= 0) return;
  EchoScope echo(index > 0);
  instances[index]->Render(frames, left, right);
}

void StaggeredSynth::RenderMixed(int frames, float* left, float* right, float* scratch) {
  if (instances.empty() || frames <= 0) return;
  // Nothing to sound and the last tail gone: whole blocks are silence without rendering them, so
  // the synthesizers cost nothing while the song is stopped. Every instance skips the same
  // frames, which keeps their blocks staggered.
  const int skip = silent && Quiet() ? static_cast<int>(frames / kBlockFrames * kBlockFrames) : 0;
  if (skip > 0) {
    skipped += skip;
    std::fill(left, left + skip, 0.0f);
    std::fill(right, right + skip, 0.0f);
    for (auto& instance : instances) {
      instance->position += skip;
      instance->delay = ((instance->delay - skip) % kBlockFrames + kBlockFrames) % kBlockFrames;
    }
    left += skip;
    right += skip;
    frames -= skip;
    if (frames == 0) return;
  }
  instances[0]->Render(frames, left, right);
  float* otherLeft = scratch;
  float* otherRight = scratch + frames;
  for (size_t i = 1; i < instances.size(); ++i) {
    EchoScope echo(true);
    instances[i]->Render(frames, otherLeft, otherRight);
    for (int f = 0; f < frames; ++f) {
      left[f] += otherLeft[f];
      right[f] += otherRight[f];
    }
  }
  float peak = 0.0f;
  for (int f = 0; f < frames; ++f) peak = std::max({peak, std::fabs(left[f]), std::fabs(right[f])});
  silent = peak < kSilence;
}

bool StaggeredSynth::Quiet() const {
  for (const auto& instance : instances)
    if (instance->touched || !instance->pending.empty() || fluid_synth_get_active_voice_count(instance->synth) > 0)
      return false;
  return true;
}

int StaggeredSynth::ExclusiveClass(uint32_t channel, uint32_t key) {
  int font = 0, bank = 0, program = 0;
  if (fluid_synth_get_program(probe->synth, static_cast<int>(channel), &font, &bank, &program) != FLUID_OK) return 0;
  const int64_t id = (static_cast<int64_t>(font) << 32) | (static_cast<int64_t>(bank) << 16) | (program << 7) | key;
  size_t slot = static_cast<size_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 52) % known.size();
  for (size_t tries = 0; tries < known.size(); ++tries, slot = (slot + 1) % known.size()) {
    if (known[slot].key == id) return known[slot].exclusiveClass;
    if (known[slot].key < 0) break;
  }
  // Sounded once on the probe, which is never heard, to read its voices' class.
  EchoScope echo(true);
  int found = 0;
  fluid_synth_noteon(probe->synth, static_cast<int>(channel), static_cast<int>(key), 100);
  fluid_voice_t* voices[kVoiceListSize];
  fluid_synth_get_voicelist(probe->synth, voices, kVoiceListSize, -1);
  for (int i = 0; i < kVoiceListSize && voices[i]; ++i)
    if (fluid_voice_get_channel(voices[i]) == static_cast<int>(channel) &&
        fluid_voice_get_key(voices[i]) == static_cast<int>(key))
      found = std::max(found, static_cast<int>(fluid_voice_gen_get(voices[i], GEN_EXCLUSIVECLASS)));
  fluid_synth_all_sounds_off(probe->synth, static_cast<int>(channel));
  float scratch[kBlockFrames];
  fluid_synth_write_float(probe->synth, kBlockFrames, scratch, 0, 1, scratch, 0, 1);
  found = std::min(found, 0xFFFF);
  // A full table answers by asking the probe each time.
  if (known[slot].key < 0) known[slot] = KnownClass{id, found};
  return found;
}
