#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/sysex_store.h"
#include "model/time_units.h"

// Why the file at `path` cannot be loaded as a soundfont, told before FluidSynth opens it (a pipe
// would block the loader for good, and a file of another kind makes the library print warnings
// that name nothing): null for a regular file that begins as a SoundFont 2 file does.
const char* SoundFontProblem(const std::string& path);

// How a staggered synthesizer is made.
struct StaggeredSynthOptions {
  int sampleRate = 44100;
  // FluidSynth instances the notes are shared out to. The mix depends on it (each instance has
  // its own reverb and chorus), never on the machine.
  int instances = 4;
  // Frames a note may start away from its own frame so that the instances get about as many
  // notes each (for instances rendered side by side on threads); 0: always the nearest boundary.
  int64_t spreadFrames = 0;
  // Another thread loads the soundfont while messages are applied and blocks rendered.
  bool threadSafe = false;
  // The instances play the first one's soundfont instead of loading their own (about 8 MB
  // less each for the General MIDI soundfont). Only for instances rendered one after the
  // other: FluidSynth counts the voices on a sample without atomics.
  bool shareSoundFont = false;
  // Voices each instance is made with (about 10 kB each); the rest of FluidSynth's polyphony is
  // made before the voices in use come near them. 0: the whole polyphony at once.
  int firstVoices = 64;
};

// A General MIDI synthesizer that starts each note within a few frames of its own frame.
//
// FluidSynth applies messages only between blocks of 64 frames. The instances run with their
// blocks staggered by 64 / instances frames, every instance gets every channel message, and each
// note starts on an instance whose block boundary is near its frame: with 4 instances a note is
// at most 8 frames off the nearest boundary (0.18 ms at 44.1 kHz), a controller at most 32. A
// note of an exclusive class (a closed hi-hat that cuts an open one) ends that class's voices on
// every instance, as in one synthesizer; a probe instance that is never heard tells each key's
// class. A key struck again releases its previous note wherever it sounds.
//
// Not thread-safe: the owner serialises every call, except that RenderInstance may run for
// different instances at once (and LoadSoundFont alongside the rest with threadSafe).
class StaggeredSynth {
public:
  // Markers in place of a message: no MIDI (status 0xFF with data above 127).
  // A reset ends every sounding note and silences every channel (all sound off).
  static constexpr uint32_t kReset = 0xFFFFFFFFu;
  // A release ends every sounding note and lifts the sustain, so the releases ring on.
  static constexpr uint32_t kRelease = 0xFFFFFFFEu;

  explicit StaggeredSynth(const StaggeredSynthOptions& options);
  ~StaggeredSynth();
  StaggeredSynth(const StaggeredSynth&) = delete;
  StaggeredSynth& operator=(const StaggeredSynth&) = delete;

  // Every instance and the probe were made.
  bool Made() const { return made; }
  size_t Instances() const { return instances.size(); }
  int SampleRate() const { return sampleRate; }
  // Voices made so far by one instance.
  int Voices(size_t index) const;
  // Loads the soundfont into every instance, resetting their programs (which re-applies the
  // program changes they were given). 1 when every instance has it; 0 without opening what
  // SoundFontProblem refuses.
  bool LoadSoundFont(const std::string& path);
  bool HasSoundFont() const { return soundFontLoaded.load(); }

  // The marker that stands for a system-exclusive message in Route and ApplyNow (0 when no more
  // can be kept). Any thread.
  uint32_t StoreSysEx(const uint8_t* bytes, size_t size) { return sysEx.Put(bytes, size); }

  // A message (or a marker) that takes effect at `frame`, counted from the first frame rendered.
  // Messages come in frame order; one for a frame already rendered takes effect at the next
  // block boundary.
  void Route(FrameIndex frame, uint32_t message);
  // A message applied at once, outside rendering: what was routed and not yet rendered is
  // applied first.
  void ApplyNow(uint32_t message);
  // Renders the next frames of one instance into left/right (which it overwrites).
  void RenderInstance(size_t index, int frames, float* left, float* right);
  // Renders the next frames of every instance, one after the other, summed in a fixed order into
  // left/right. scratch: room for 2 * frames floats. Once nothing sounds, whole blocks of
  // silence are written without rendering them.
  void RenderMixed(int frames, float* left, float* right, float* scratch);
  // Frames rendered so far (by every instance).
  FrameIndex Rendered() const;
  // True while this thread drives an instance other than the first, or the probe: what FluidSynth
  // logs then the first instance has logged already.
  static bool Echoing();
  // Frames RenderMixed wrote as silence without rendering them.
  int64_t SkippedFrames() const { return skipped; }

private:
  struct Instance;
  int ExclusiveClass(uint32_t channel, uint32_t key);
  // No message waits and no voice sounds on any instance.
  bool Quiet() const;

  std::vector<std::unique_ptr<Instance>> instances;
  std::unique_ptr<Instance> probe;
  int sampleRate;
  int64_t spread;
  bool made = false;
  bool shareSoundFont = false;
  bool silent = false;  // the last mixed frames were silence
  int64_t skipped = 0;
  std::atomic<bool> soundFontLoaded{false};
  // Exclusive classes already read from the probe, by soundfont, bank, program and key; a fixed
  // table so that routing does not allocate.
  struct KnownClass {
    int64_t key = -1;
    int exclusiveClass = 0;
  };
  std::vector<KnownClass> known;
  SysExStore sysEx;
};
