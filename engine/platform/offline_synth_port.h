#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/midi_port.h"
#include "engine/platform/staggered_synth.h"
#include "engine/platform/timer_service.h"

// How an offline synthesizer is made.
struct OfflineSynthOptions {
  // Soundfont to load; empty: the system's General MIDI soundfont.
  std::string soundFont;
  int sampleRate = 44100;
  // Synthesizer instances the notes are shared out to, each rendered on a thread of its own.
  // The mix depends on it (each instance has its own reverb and chorus), never on the machine, so
  // a render is the same everywhere.
  int instances = 4;
};

// Receives rendered stereo frames; 0 stops the rendering.
using FrameSink = std::function<int(const float* left, const float* right, int frames)>;

// Output -1 for a render to a file: a General MIDI synthesizer without audio output that turns
// what the engine sends into samples on demand. Every message is stamped with its time on the
// engine's clock (its due time, or the clock's time for Send) and applied at the frame of that
// time counted from the origin, whatever the order of arrival, as long as the frames of that
// time have not been rendered yet.
//
// The notes are shared out to staggered synthesizer instances (StaggeredSynth), evenly: a note
// may start up to 64 / instances frames off its own (0.36 ms at 44.1 kHz with 4) so that the
// instances render side by side on their own threads.
class OfflineSynthPort : public MidiOutPort {
public:
  // clock: the engine's timer service, for the time of Send and Withdraw (not owned).
  OfflineSynthPort(const OfflineSynthOptions& options, TimerService* clock);
  ~OfflineSynthPort() override;
  OfflineSynthPort(const OfflineSynthPort&) = delete;
  OfflineSynthPort& operator=(const OfflineSynthPort&) = delete;

  void Send(uint32_t message) override;
  void SendAt(uint32_t message, Microseconds due) override;
  void SendSysExAt(const uint8_t* bytes, size_t size, Microseconds due) override;
  // Drops the messages due after the clock's present time: those before it have left.
  void Withdraw() override;
  // Ends the notes sounding at the clock's present time and silences every channel there.
  void Reset() override;
  // 1 when every instance has its soundfont.
  bool WaitUntilReady() override;
  // The soundfont it loaded or tried (empty when none was found), and why it did not load
  // (null when it did).
  const std::string& SoundFontPath() const { return soundFontPath; }
  const char* SoundFontLoadProblem() const { return soundFontProblem; }

  // The clock time of frame 0.
  void SetOrigin(Microseconds originTime) { origin = originTime.count(); }
  // The frame a clock time falls on (rounded to the nearest).
  FrameIndex FrameAt(Microseconds clockTime) const;
  // Renders and hands to the sink every frame before `frame`. 0 when the sink stopped it.
  int RenderTo(FrameIndex frame, const FrameSink& sink);
  // Frames rendered so far: the index of the next one.
  FrameIndex Rendered() const { return FrameIndex(emitted); }
  // The song ends at the clock time `end`: what was queued for that time or later is dropped,
  // every note sounding then is released (note-off, sustain off) so its release rings on, and
  // the port takes no more messages (the engine's stop must not cut the tail).
  void ReleaseAt(Microseconds end);

private:
  struct Worker;
  struct Queued {
    int64_t frame;  // the frame of the message's time
    int64_t timeUs;
    uint64_t order;
    uint32_t message;  // or StaggeredSynth::kReset / kRelease
  };
  void Enqueue(uint32_t message, int64_t timeUs);

  std::unique_ptr<StaggeredSynth> synth;
  std::string soundFontPath;
  const char* soundFontProblem = nullptr;
  // One per instance but the first, which renders on the caller's thread.
  std::vector<std::unique_ptr<Worker>> workers;
  int sampleRate;
  TimerService* clock;
  int64_t origin = 0;
  int64_t emitted = 0;
  uint64_t nextOrder = 0;
  bool released = false;
  std::vector<Queued> queue;  // a heap, earliest first
  std::mutex mutex;
  std::vector<float> mixLeft, mixRight;
};
