#include "engine/platform/offline_synth_port.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <thread>

#include "engine/platform/builtin_synth.h"
#include "engine/platform/fluid_message.h"
#include "engine/platform/sounding_notes.h"

namespace {

// FluidSynth renders in blocks of this many frames; a message only takes effect between blocks.
constexpr int64_t kBlockFrames = 64;
// Frames rendered per round of the instances' threads at most.
constexpr int64_t kChunkFrames = 65536;
// Markers in place of a message: they are no MIDI (status 0xFF with data above 127).
constexpr uint32_t kResetMarker = 0xFFFFFFFFu;
constexpr uint32_t kReleaseMarker = 0xFFFFFFFEu;

void QuietLog(int, const char*, void*) {}

// A marker that ends, on one channel, the voices of one exclusive class (an undefined system
// status, the channel in bits 8-15 and the class in bits 16-31).
constexpr uint32_t kChokeStatus = 0xF9;
constexpr int kVoiceListSize = 1024;

// Block boundaries of an instance whose synthesizer runs `delay` frames ahead of the output.
int64_t NearestBlockStart(int64_t frame, int64_t delay) {
  return (frame + delay + kBlockFrames / 2) / kBlockFrames * kBlockFrames - delay;
}
int64_t NextBlockStart(int64_t frame, int64_t delay) {
  return (frame + delay + kBlockFrames - 1) / kBlockFrames * kBlockFrames - delay;
}

bool Earlier(int64_t timeA, uint64_t orderA, int64_t timeB, uint64_t orderB) {
  return timeA != timeB ? timeA < timeB : orderA < orderB;
}

}  // namespace

struct OfflineSynthPort::Instance {
  struct Pending {
    int64_t start;  // the block the message takes effect at
    uint32_t message;
  };

  ~Instance() {
    StopWorker();
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }

  void Deliver(uint32_t message) {
    ApplyToFluidSynth(synth, message);
  }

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
    if ((message & 0xFF) == kChokeStatus) {
      Choke(message);
      return;
    }
    if (message == kResetMarker || message == kReleaseMarker) {
      for (uint32_t off : notes.TakeNoteOffs()) Deliver(off);
      for (uint32_t m : SoundingNotes::ChannelSilence()) {
        // A release lets the notes ring out: sustain off only, no all-sound-off.
        if (message == kReleaseMarker && ((m >> 8) & 0x7F) != 64) continue;
        Deliver(m);
      }
      return;
    }
    notes.Track(message);
    Deliver(message);
  }

  // Renders frames [from, to) into left/right (from index 0), applying each pending message at
  // its block.
  void Render(int64_t from, int64_t to, float* left, float* right) {
    size_t next = 0;
    int64_t position = from;
    while (position < to) {
      const int64_t boundary = NextBlockStart(position, delay);
      if (position == boundary) {
        while (next < pending.size() && pending[next].start <= position) Apply(pending[next++].message);
      }
      int64_t stop = to;
      if (next < pending.size()) stop = std::min(stop, std::max(pending[next].start, boundary));
      const int frames = static_cast<int>(stop - position);
      const int offset = static_cast<int>(position - from);
      fluid_synth_write_float(synth, frames, left, offset, 1, right, offset, 1);
      position = stop;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(next));
  }

  // The thread of an instance other than the first: renders one round each time it is woken.
  void Work() {
    std::unique_lock<std::mutex> lock(roundMutex);
    for (;;) {
      roundChanged.wait(lock, [this] { return quit || roundFrom < roundTo; });
      if (quit) return;
      lock.unlock();
      Render(roundFrom, roundTo, left.data(), right.data());
      lock.lock();
      roundFrom = roundTo;
      roundChanged.notify_all();
    }
  }
  void StartRound(int64_t from, int64_t to) {
    std::lock_guard<std::mutex> lock(roundMutex);
    roundFrom = from;
    roundTo = to;
    roundChanged.notify_all();
  }
  void FinishRound() {
    std::unique_lock<std::mutex> lock(roundMutex);
    roundChanged.wait(lock, [this] { return roundFrom >= roundTo; });
  }
  void StopWorker() {
    if (!worker.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(roundMutex);
      quit = true;
      roundChanged.notify_all();
    }
    worker.join();
  }

  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int soundFontId = -1;
  int64_t delay = 0;      // frames the synthesizer's blocks run ahead of the output
  SoundingNotes routed;   // notes handed to this instance and not yet ended, at routing time
  int64_t notesGiven = 0;
  std::thread worker;
  std::mutex roundMutex;
  std::condition_variable roundChanged;
  int64_t roundFrom = 0, roundTo = 0;
  bool quit = false;
  SoundingNotes notes;
  std::vector<Pending> pending;
  std::vector<float> left, right;
};

OfflineSynthPort::OfflineSynthPort(const OfflineSynthOptions& options, TimerService* clock)
    : sampleRate(std::clamp(options.sampleRate, 8000, 192000)), clock(clock) {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, QuietLog, nullptr);
  });

  const int count = std::clamp(options.instances, 1, 16);
  const std::string path = options.soundFont.empty() ? FindSystemSoundFont() : options.soundFont;
  bool failed = false;
  for (int i = 0; i < count && !failed; ++i) {
    auto instance = std::make_unique<Instance>();
    instance->settings = new_fluid_settings();
    if (instance->settings) {
      fluid_settings_setnum(instance->settings, "synth.sample-rate", sampleRate);
      fluid_settings_setint(instance->settings, "synth.cpu-cores", 1);
      fluid_settings_setint(instance->settings, "synth.threadsafe-api", 0);
      instance->synth = new_fluid_synth(instance->settings);
    }
    if (!instance->synth) {
      failed = true;
      break;
    }
    instance->delay = kBlockFrames * i / count;
    // One after the other: FluidSynth keeps the sample data of a file once for all synthesizers,
    // so only the first load reads it. The synthesizer then runs ahead by its delay, so its
    // blocks fall between the others'.
    if (!path.empty()) instance->soundFontId = fluid_synth_sfload(instance->synth, path.c_str(), 1);
    if (instance->delay > 0) {
      std::vector<float> ahead(static_cast<size_t>(instance->delay));
      fluid_synth_write_float(instance->synth, static_cast<int>(instance->delay), ahead.data(), 0, 1, ahead.data(), 0, 1);
    }
    instances.push_back(std::move(instance));
  }
  if (!failed) {
    probe = std::make_unique<Instance>();
    probe->settings = new_fluid_settings();
    if (probe->settings) {
      fluid_settings_setnum(probe->settings, "synth.sample-rate", sampleRate);
      fluid_settings_setint(probe->settings, "synth.threadsafe-api", 0);
      probe->synth = new_fluid_synth(probe->settings);
    }
    if (probe->synth && !path.empty()) probe->soundFontId = fluid_synth_sfload(probe->synth, path.c_str(), 1);
  }
  if (failed) {
    instances.clear();
    probe.reset();
    return;
  }
  for (size_t i = 1; i < instances.size(); ++i) {
    Instance* instance = instances[i].get();
    instance->worker = std::thread([instance] { instance->Work(); });
  }
}

OfflineSynthPort::~OfflineSynthPort() = default;

int OfflineSynthPort::WaitUntilReady() {
  if (instances.empty()) return 0;
  for (const auto& instance : instances)
    if (instance->soundFontId < 0) return 0;
  return 1;
}

int64_t OfflineSynthPort::FrameAt(int64_t clockUs) const {
  const int64_t us = std::max<int64_t>(0, clockUs - origin);
  return (us * sampleRate + 500000) / 1000000;
}

void OfflineSynthPort::Route(const Queued& q) {
  auto give = [&](Instance& instance, uint32_t message) {
    instance.pending.push_back(Instance::Pending{NearestBlockStart(q.frame, instance.delay), message});
  };
  const uint32_t message = q.message;
  if (message == kResetMarker || message == kReleaseMarker) {
    for (auto& instance : instances) {
      instance->routed.TakeNoteOffs();
      give(*instance, message);
    }
    return;
  }
  const uint32_t status = message & 0xF0;
  const uint32_t channel = message & 0x0F;
  if (status != 0x90 || ((message >> 16) & 0x7F) == 0) {
    // Channel state, note-offs and key pressure reach every instance: a note-off ends the key
    // wherever it sounds, as it ends every voice of that key in one synthesizer.
    for (auto& instance : instances) {
      instance->routed.Track(message);
      give(*instance, message);
    }
    return;
  }
  // The note starts on the least busy of the instances whose block boundary is within a quarter
  // block of its frame (two of them with four instances), so the instances stay evenly loaded.
  size_t chosen = 0;
  {
    const int64_t tolerance = kBlockFrames / static_cast<int64_t>(instances.size());
    int64_t bestOff = INT64_MAX;
    int64_t bestLoad = INT64_MAX;
    for (size_t i = 0; i < instances.size(); ++i) {
      const int64_t off = std::llabs(NearestBlockStart(q.frame, instances[i]->delay) - q.frame);
      const int64_t load = off <= tolerance ? instances[i]->notesGiven : INT64_MAX;
      if (load < bestLoad || (load == bestLoad && off < bestOff)) {
        bestLoad = load;
        bestOff = off;
        chosen = i;
      }
    }
  }
  ++instances[chosen]->notesGiven;
  // A key struck again releases its previous note, as one synthesizer does, wherever it sounds.
  const uint32_t off = 0x80 | channel | (message & 0x7F00);
  for (size_t i = 0; i < instances.size(); ++i) {
    Instance& instance = *instances[i];
    if (i == chosen || !instance.routed.IsSounding(channel, (message >> 8) & 0x7F)) continue;
    instance.routed.Track(off);
    give(instance, off);
  }
  // The note's exclusive class ends the voices of that class on the other instances too.
  const int exclusiveClass = ExclusiveClass(channel, (message >> 8) & 0x7F);
  if (exclusiveClass > 0) {
    const uint32_t choke = kChokeStatus | (channel << 8) | (static_cast<uint32_t>(exclusiveClass) << 16);
    for (size_t i = 0; i < instances.size(); ++i)
      if (i != chosen) give(*instances[i], choke);
  }
  instances[chosen]->routed.Track(message);
  give(*instances[chosen], message);
}

int OfflineSynthPort::ExclusiveClass(uint32_t channel, uint32_t key) {
  if (!probe || !probe->synth) return 0;
  int font = 0, bank = 0, program = 0;
  if (fluid_synth_get_program(probe->synth, static_cast<int>(channel), &font, &bank, &program) != FLUID_OK) return 0;
  const int64_t id = (static_cast<int64_t>(font) << 32) | (static_cast<int64_t>(bank) << 16) | (program << 7) | key;
  const auto known = exclusiveClasses.find(id);
  if (known != exclusiveClasses.end()) return known->second;
  // Sounded once on the probe, which is never heard, to read its voices' class.
  int found = 0;
  fluid_synth_noteon(probe->synth, static_cast<int>(channel), static_cast<int>(key), 100);
  fluid_voice_t* voices[kVoiceListSize];
  fluid_synth_get_voicelist(probe->synth, voices, kVoiceListSize, -1);
  for (int i = 0; i < kVoiceListSize && voices[i]; ++i)
    if (fluid_voice_get_channel(voices[i]) == static_cast<int>(channel) && fluid_voice_get_key(voices[i]) == static_cast<int>(key))
      found = std::max(found, static_cast<int>(fluid_voice_gen_get(voices[i], GEN_EXCLUSIVECLASS)));
  fluid_synth_all_sounds_off(probe->synth, static_cast<int>(channel));
  float scratch[kBlockFrames];
  fluid_synth_write_float(probe->synth, kBlockFrames, scratch, 0, 1, scratch, 0, 1);
  exclusiveClasses[id] = std::min(found, 0xFFFF);
  return exclusiveClasses[id];
}

void OfflineSynthPort::Enqueue(uint32_t message, int64_t timeUs) {
  if (released || instances.empty()) return;
  queue.push_back(Queued{FrameAt(timeUs), timeUs, nextOrder++, message});
  std::push_heap(queue.begin(), queue.end(), [](const Queued& a, const Queued& b) {
    return Earlier(b.timeUs, b.order, a.timeUs, a.order);
  });
}

void OfflineSynthPort::Send(uint32_t message) {
  std::lock_guard<std::mutex> lock(mutex);
  Enqueue(message, clock ? clock->NowUs() : origin);
}

void OfflineSynthPort::SendAt(uint32_t message, int64_t dueUs) {
  std::lock_guard<std::mutex> lock(mutex);
  Enqueue(message, dueUs);
}

void OfflineSynthPort::Reset() {
  std::lock_guard<std::mutex> lock(mutex);
  Enqueue(kResetMarker, clock ? clock->NowUs() : origin);
}

void OfflineSynthPort::Withdraw() {
  std::lock_guard<std::mutex> lock(mutex);
  const int64_t now = clock ? clock->NowUs() : origin;
  auto later = [now](const Queued& q) { return q.timeUs > now && q.message != kResetMarker; };
  queue.erase(std::remove_if(queue.begin(), queue.end(), later), queue.end());
  std::make_heap(queue.begin(), queue.end(), [](const Queued& a, const Queued& b) {
    return Earlier(b.timeUs, b.order, a.timeUs, a.order);
  });
}

void OfflineSynthPort::ReleaseAt(int64_t endUs) {
  std::lock_guard<std::mutex> lock(mutex);
  if (released) return;
  queue.erase(std::remove_if(queue.begin(), queue.end(), [endUs](const Queued& q) { return q.timeUs >= endUs; }),
              queue.end());
  std::make_heap(queue.begin(), queue.end(), [](const Queued& a, const Queued& b) {
    return Earlier(b.timeUs, b.order, a.timeUs, a.order);
  });
  Enqueue(kReleaseMarker, endUs);
  released = true;
}

int OfflineSynthPort::RenderTo(int64_t frame, const FrameSink& sink) {
  if (instances.empty()) return 0;
  auto later = [](const Queued& a, const Queued& b) { return Earlier(b.timeUs, b.order, a.timeUs, a.order); };
  while (emitted < frame) {
    const int64_t end = std::min(frame, emitted + kChunkFrames);
    const int frames = static_cast<int>(end - emitted);
    {
      // Hand each instance the messages that take effect before the end of this round.
      std::lock_guard<std::mutex> lock(mutex);
      while (!queue.empty() && queue.front().frame < end + kBlockFrames / 2) {
        std::pop_heap(queue.begin(), queue.end(), later);
        Route(queue.back());
        queue.pop_back();
      }
    }
    for (auto& instance : instances) {
      instance->left.assign(frames, 0.0f);
      instance->right.assign(frames, 0.0f);
    }
    for (size_t i = 1; i < instances.size(); ++i) instances[i]->StartRound(emitted, end);
    instances[0]->Render(emitted, end, instances[0]->left.data(), instances[0]->right.data());
    for (size_t i = 1; i < instances.size(); ++i) instances[i]->FinishRound();
    // Summed in a fixed order, so the result does not depend on which thread finished first.
    mixLeft = instances[0]->left;
    mixRight = instances[0]->right;
    for (size_t i = 1; i < instances.size(); ++i) {
      for (int f = 0; f < frames; ++f) {
        mixLeft[f] += instances[i]->left[f];
        mixRight[f] += instances[i]->right[f];
      }
    }
    emitted = end;
    if (!sink(mixLeft.data(), mixRight.data(), frames)) return 0;
  }
  return 1;
}
