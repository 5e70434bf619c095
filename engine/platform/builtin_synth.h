#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/audio_stream_watch.h"
#include "engine/platform/midi_port.h"
#include "engine/platform/staggered_synth.h"
#include "engine/platform/timed_queue.h"

// The synthesizer library's own type names, declared here so that its header stays out of ours.
typedef struct _fluid_hashtable_t fluid_settings_t;         // NOLINT(bugprone-reserved-identifier)
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;  // NOLINT(bugprone-reserved-identifier)
class PulseOutput;

// How the built-in synthesizer starts.
struct BuiltinSynthOptions {
  // Soundfont to load; empty: the system's General MIDI soundfont.
  std::string soundFont;
  // Audio driver to use ("pulseaudio", "alsa", "jack"); empty: the first of those that opens.
  std::string audioDriver;
};

// The system's General MIDI soundfont: default-GM.sf2, else the first .sf2 in the system folder;
// empty when there is none.
std::string FindSystemSoundFont();

// Output -1: a General MIDI synthesizer in the process. The soundfont is loaded and the audio
// output opened on a thread of its own, so opening returns at once; messages sent before that are
// taken by the synthesizer all the same (programs are re-applied once the soundfont is in).
// Without soundfont or audio output it still opens and takes every message, silently.
// Once audio streams, every message is queued and applied inside the audio callback at the
// sample of its due time, on periods of 256 frames: staggered synthesizer instances start each
// note within 8 frames of it (StaggeredSynth); messages sent with Send go at the start of the
// next block.
class BuiltinSynthPort : public MidiOutPort {
public:
  explicit BuiltinSynthPort(const BuiltinSynthOptions& options);
  ~BuiltinSynthPort() override;
  // Null when the synthesizer itself cannot be made.
  static std::unique_ptr<BuiltinSynthPort> Open(const BuiltinSynthOptions& options);

  void Send(uint32_t message) override;
  void SendAt(uint32_t message, Microseconds due) override;
  void SendSysExAt(const uint8_t* bytes, size_t size, Microseconds due) override;
  void Withdraw() override;
  void WithdrawFrom(Microseconds from) override;
  void Reset() override;
  Microseconds SchedulingLeadUs() const override;
  // Pending until the soundfont and the audio output were tried, and while the audio stream is
  // starting; then what is missing, if anything. A stream whose callbacks stopped after it had
  // run, or that did not start, counts as no audio server (AudioStreamWatch).
  SoundProblem CannotSound() const override;
  // Without audio output, tries the drivers again on the loader thread, at most every
  // kRetryEveryUs (the audio server may have come back).
  void RetrySound() override;
  static constexpr int64_t kRetryEveryUs = 2000000;

  // Waits until the soundfont and the audio output were tried. 1 when both are in place.
  bool WaitUntilReady() override;
  // The audio driver that opened, empty when none did (valid after WaitUntilReady).
  std::string AudioDriver() const;
  bool HasSoundFont() const { return synth && synth->HasSoundFont(); }
  // Renders frames of stereo 16-bit audio straight from the synthesizer (for checks without an
  // audio server; do not use while an audio driver plays).
  int Render(int16_t* interleaved, int frames);
  // From now on messages are queued for RenderBlock instead of applied at once, as while audio
  // streams (for a caller that pulls the blocks itself, without an audio driver).
  void BeginTimedRendering();
  // Renders the next block whose first sample sounds at blockStartUs (the engine's clock),
  // applying each queued message at the sample of its due time. Returns 1.
  int RenderBlock(float* left, float* right, int frames, int64_t blockStartUs);
  // Times the audio stream fell behind by more than its buffer (the server played silence).
  int Underruns() const { return underruns.load(); }
  // Frames of one audio period, and the sample rate.
  static constexpr int kPeriodFrames = 256;
  static constexpr int kSampleRate = 44100;
  // On PulseAudio the stream pauses once the synthesizer rendered silence with nothing queued
  // for this long, and plays again with the next message (a silent stream still costs the
  // server and the process a wake-up every period).
  static constexpr int64_t kQuietBeforePauseUs = 2000000;
  // The audio stream is paused (nothing sounds, nothing is queued).
  bool StreamPaused() const { return streamPaused.load(); }

private:
  void Start(BuiltinSynthOptions options);
  // Tries the audio drivers in turn until one opens (loader thread).
  void OpenAudio();
  // Opens PulseAudio's stream (loader thread). True when it plays.
  bool OpenPulse();
  // Closes an audio output whose stream stopped, so OpenAudio may try again (loader thread).
  void CloseStalledAudio();
  // One queued item: a message (followed for the reset) or the reset itself.
  void Apply(const TimedQueue::Item& item);
  // What the staggered synthesizer is given for a queued item.
  static uint32_t SynthMessage(const TimedQueue::Item& item);
  // Renders the next frames of every instance, mixed, in pieces the scratch buffer holds
  // (under the lock).
  void Mix(float* left, float* right, int frames);
  void ApplyQueuedNow();
  // One block of the audio stream: keeps the stream's clock, renders the block. True when the
  // synthesizer has been quiet long enough for the stream to pause.
  bool StreamBlock(float* left, float* right, int frames);
  // Plays a paused stream again (a message came).
  void ResumeStream();
  static int AudioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);

  fluid_settings_t* fluidSettings = nullptr;  // the audio driver's
  std::unique_ptr<StaggeredSynth> synth;
  fluid_audio_driver_t* driver = nullptr;
  std::string driverName;
  BuiltinSynthOptions chosen;
  std::atomic<bool> tried{false};      // the loader went through the soundfont and the drivers
  std::atomic<bool> audioOpen{false};  // an audio driver is open
  AudioStreamWatch stream;             // whether the open stream's callbacks come
  std::atomic<int64_t> lastRetryUs{0};
  std::thread loader;
  std::mutex mutex;
  std::vector<float> scratch;  // for mixing the instances in the audio callback
  // Queued delivery while audio streams (or a caller renders blocks itself).
  std::atomic<bool> timed{false};
  TimedQueue queue;
  int64_t samplesRendered = 0;  // since the synthesizer was made: the frame messages are routed at
  // The clock time of sample 0 of the stream, kept by the audio callback.
  double anchorUs = 0.0;
  bool anchored = false;
  bool wasBehind = false;
  std::atomic<int> underruns{0};
  // PulseAudio's stream, in place of FluidSynth's driver for it: it can pause.
  std::unique_ptr<PulseOutput> pulse;
  std::mutex pulseMutex;  // the pointer, between the loader and the senders resuming it
  std::atomic<bool> streamPaused{false};
  std::atomic<bool> pausable{false};  // the open stream is PulseAudio's
  std::atomic<uint64_t> posted{0};    // messages posted to the queue so far
  int64_t quietFrames = 0;            // silent frames rendered in a row (audio thread)
};
