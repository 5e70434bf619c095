/*
 * Turns time-stamped MIDI messages into blocks of stereo samples, whenever the caller asks for
 * them rather than in real time. The sending methods only put messages in a heap ordered by time
 * and arrival; RenderTo takes them out round by round, routes them to the synthesizer instances
 * and has these render side by side. Instance 0 runs on the calling thread, the others on one
 * Worker each, and their blocks are added up before the sink gets them. The port's mutex guards
 * the queue but not the render state, so other threads may send during RenderTo, but only one may
 * render at a time.
 */
#include "engine/platform/offline_synth_port.h"

#include <fluidsynth.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "engine/platform/builtin_synth.h"

namespace {

// Frames rendered per round of the instances' threads at most.
constexpr int64_t kChunkFrames = 65536;
// Half a synthesizer block: a message is routed once the round reaches within it of its frame.
constexpr int64_t kHalfBlock = 32;

void QuietLog(int, const char*, void*) {}

bool Earlier(int64_t timeA, uint64_t orderA, int64_t timeB, uint64_t orderB) {
  return timeA != timeB ? timeA < timeB : orderA < orderB;
}

}  // namespace

// Renders one instance other than the first on a thread of its own, a round each time it is woken.
struct OfflineSynthPort::Worker {
  Worker(StaggeredSynth* synth, size_t index) : synth(synth), index(index) {
    // Started in the body, once the other members are initialized, because the thread reads frames
    // and quit at once.
    thread = std::thread([this] { Work(); });
  }
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      quit = true;
      changed.notify_all();
    }
    thread.join();
  }
  // The handshake is frames: StartRound makes it positive and the worker sets it back to 0 once
  // its block is ready. Both sides wait on the same condition variable, each with its own
  // predicate, so a wake-up meant for the other side does no harm.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return quit || frames > 0; });
      if (quit) return;
      // Rendering runs unlocked: until frames is 0 again left and right belong to this thread, and
      // the caller may read them only after FinishRound.
      lock.unlock();
      synth->RenderInstance(index, frames, left.data(), right.data());
      lock.lock();
      frames = 0;
      changed.notify_all();
    }
  }
  void StartRound(int count) {
    std::lock_guard<std::mutex> lock(mutex);
    left.resize(static_cast<size_t>(count));
    right.resize(static_cast<size_t>(count));
    frames = count;
    changed.notify_all();
  }
  void FinishRound() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return frames == 0; });
  }

  StaggeredSynth* synth;
  size_t index;
  std::vector<float> left, right;
  std::mutex mutex;
  std::condition_variable changed;
  int frames = 0;
  bool quit = false;
  std::thread thread;
};

OfflineSynthPort::OfflineSynthPort(const OfflineSynthOptions& options, TimerService* clock)
    : sampleRate(std::clamp(options.sampleRate, 8000, 192000)), clock(clock) {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, QuietLog, nullptr);
  });
  StaggeredSynthOptions staggered;
  staggered.sampleRate = sampleRate;
  staggered.instances = std::clamp(options.instances, 1, 16);
  // Within a quarter block with four instances: two candidates for each note, so the instances
  // stay evenly loaded.
  staggered.spreadFrames = 64 / staggered.instances;
  synth = std::make_unique<StaggeredSynth>(staggered);
  if (!synth->Made()) {
    // Without a synthesizer the port drops what it is sent, WaitUntilReady gives false and
    // RenderTo returns 0 without calling the sink.
    synth.reset();
    return;
  }
  soundFontPath = options.soundFont.empty() ? FindSystemSoundFont() : options.soundFont;
  soundFontProblem = SoundFontProblem(soundFontPath);
  if (!soundFontProblem && !synth->LoadSoundFont(soundFontPath))
    soundFontProblem = "FluidSynth ne la charge pas (fichier endommagé ?)";
  for (size_t i = 1; i < synth->Instances(); ++i) workers.push_back(std::make_unique<Worker>(synth.get(), i));
}

OfflineSynthPort::~OfflineSynthPort() {
  workers.clear();  // the threads end before the synthesizers they render
}

bool OfflineSynthPort::WaitUntilReady() { return synth && synth->HasSoundFont(); }

FrameIndex OfflineSynthPort::FrameAt(Microseconds clockTime) const {
  // Times before the origin fall on frame 0. Adding half a million before the division rounds to
  // the nearest frame: at 44100 Hz, 10 µs is 0.441 frame and gives 0, 15 µs is 0.6615 and gives 1.
  const int64_t us = std::max<int64_t>(0, clockTime.count() - origin);
  return FrameIndex((us * sampleRate + 500000) / 1000000);
}

// The caller holds the mutex. The frame is worked out here, so a later change of origin does not
// move messages already queued. The comparison has its arguments swapped because the standard heap
// keeps the greatest element in front, and here that must be the earliest.
void OfflineSynthPort::Enqueue(uint32_t message, int64_t timeUs) {
  if (released || !synth) return;
  queue.push_back(Queued{FrameAt(Microseconds(timeUs)).value(), timeUs, nextOrder++, message});
  std::push_heap(queue.begin(), queue.end(),
                 [](const Queued& a, const Queued& b) { return Earlier(b.timeUs, b.order, a.timeUs, a.order); });
}

void OfflineSynthPort::Send(uint32_t message) {
  std::lock_guard<std::mutex> lock(mutex);
  Enqueue(message, clock ? clock->NowUs().count() : origin);
}

void OfflineSynthPort::SendAt(uint32_t message, Microseconds due) {
  std::lock_guard<std::mutex> lock(mutex);
  Enqueue(message, due.count());
}

void OfflineSynthPort::SendSysExAt(const uint8_t* bytes, size_t size, Microseconds due) {
  // The bytes stay with the synthesizer; a marker standing for them travels through the queue like
  // a short message. 0 means there is nothing to queue. The mutex is not held here, as SendAt
  // locks it itself.
  const uint32_t marker = synth ? synth->StoreSysEx(bytes, size) : 0;
  if (marker != 0u) SendAt(marker, due);
}

void OfflineSynthPort::Reset() {
  std::lock_guard<std::mutex> lock(mutex);
  Enqueue(StaggeredSynth::kReset, clock ? clock->NowUs().count() : origin);
}

void OfflineSynthPort::Withdraw() {
  std::lock_guard<std::mutex> lock(mutex);
  const int64_t now = clock ? clock->NowUs().count() : origin;
  // A message due exactly now stays, and so does a pending reset whatever its time. Removing from
  // the middle breaks the heap order, hence the rebuild.
  auto later = [now](const Queued& q) { return q.timeUs > now && q.message != StaggeredSynth::kReset; };
  queue.erase(std::remove_if(queue.begin(), queue.end(), later), queue.end());
  std::make_heap(queue.begin(), queue.end(),
                 [](const Queued& a, const Queued& b) { return Earlier(b.timeUs, b.order, a.timeUs, a.order); });
}

void OfflineSynthPort::ReleaseAt(Microseconds end) {
  std::lock_guard<std::mutex> lock(mutex);
  if (released) return;
  const int64_t endUs = end.count();
  queue.erase(std::remove_if(queue.begin(), queue.end(), [endUs](const Queued& q) { return q.timeUs >= endUs; }),
              queue.end());
  std::make_heap(queue.begin(), queue.end(),
                 [](const Queued& a, const Queued& b) { return Earlier(b.timeUs, b.order, a.timeUs, a.order); });
  // Queued before released is set, since Enqueue refuses everything from then on.
  Enqueue(StaggeredSynth::kRelease, endUs);
  released = true;
}

int OfflineSynthPort::RenderTo(FrameIndex until, const FrameSink& sink) {
  if (!synth) return 0;
  const int64_t frame = until.value();
  auto later = [](const Queued& a, const Queued& b) { return Earlier(b.timeUs, b.order, a.timeUs, a.order); };
  while (emitted < frame) {
    const int64_t end = std::min(frame, emitted + kChunkFrames);
    const int frames = static_cast<int>(end - emitted);
    {
      // Hand the instances the messages that take effect before the end of this round.
      std::lock_guard<std::mutex> lock(mutex);
      // The queue is in time order, so its front also has the lowest frame. For RenderTo(100000)
      // from 0, the first round ends at 65536 and takes messages before frame 65568, the second
      // ends at 100000 and takes those before 100032. What is taken here can no longer be
      // withdrawn.
      while (!queue.empty() && queue.front().frame < end + kHalfBlock) {
        std::pop_heap(queue.begin(), queue.end(), later);
        synth->Route(FrameIndex(queue.back().frame), queue.back().message);
        queue.pop_back();
      }
    }
    mixLeft.resize(static_cast<size_t>(frames));
    mixRight.resize(static_cast<size_t>(frames));
    for (auto& worker : workers) worker->StartRound(frames);
    synth->RenderInstance(0, frames, mixLeft.data(), mixRight.data());
    // Summed in a fixed order, so the result does not depend on which thread finished first.
    for (auto& worker : workers) {
      worker->FinishRound();
      for (int f = 0; f < frames; ++f) {
        mixLeft[f] += worker->left[f];
        mixRight[f] += worker->right[f];
      }
    }
    // Counted before the sink is called: a round the sink stops on is not rendered again by the
    // next RenderTo.
    emitted = end;
    if (sink(mixLeft.data(), mixRight.data(), frames) == 0) return 0;
  }
  return 1;
}
