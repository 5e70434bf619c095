#pragma once
// Whether an opened audio stream sounds, judged from when its callbacks came. A stream is
// starting until it has asked for more periods than any buffer holds, which only a server that
// plays them does: a server can hold the first write back for seconds (PulseAudio here held it
// 1.3–1.7 s), and that is no reason to say it is gone. Once it ran, callbacks that stop mean the
// server went away; a stream that never gets going within kStartUs will not.
#include <atomic>
#include <cstdint>

#include "engine/platform/sound_problem.h"

class AudioStreamWatch {
public:
  // Silence after the stream ran, and time for it to start, before it counts as gone.
  static constexpr int64_t kStallUs = 1500000;
  static constexpr int64_t kStartUs = 10000000;
  // Callbacks after which the stream runs (each asks for one period).
  static constexpr int kRunningCallbacks = 16;

  // The stream is being opened at nowUs (before its first callback can come); also when a
  // stream that was paused on purpose is asked to play again, since it starts afresh.
  void Opened(int64_t nowUs);
  // The stream is closed, or failed to open.
  void Closed();
  // From the audio callback, at its start.
  void Callback(int64_t nowUs);

  // Pending while the stream starts; None while it runs; NoAudioServer when it is closed, stopped
  // after it had run, or did not start in kStartUs.
  SoundProblem Judge(int64_t nowUs) const;

private:
  std::atomic<bool> open{false};
  std::atomic<int64_t> openedUs{0};
  std::atomic<int64_t> lastCallbackUs{0};
  std::atomic<int> callbacks{0};
};
