/*
 * Judges whether an audio stream is alive from a callback count and two times, kept in atomics so
 * the audio thread never waits for the judging one.
 */
#include "engine/platform/audio_stream_watch.h"

void AudioStreamWatch::Opened(int64_t nowUs) {
  callbacks = 0;
  openedUs = nowUs;
  lastCallbackUs = nowUs;
  // Set last, so a closed stream is not judged by its previous run's figures.
  open = true;
}

void AudioStreamWatch::Closed() { open = false; }

void AudioStreamWatch::Callback(int64_t nowUs) {
  lastCallbackUs.store(nowUs, std::memory_order_relaxed);
  // Stops at kRunningCallbacks, so it cannot overflow.
  if (callbacks.load(std::memory_order_relaxed) < kRunningCallbacks) callbacks.fetch_add(1, std::memory_order_relaxed);
}

SoundProblem AudioStreamWatch::Judge(int64_t nowUs) const {
  if (!open.load()) return SoundProblem::NoAudioServer;
  if (callbacks.load(std::memory_order_relaxed) < kRunningCallbacks)
    return nowUs - openedUs.load() > kStartUs ? SoundProblem::NoAudioServer : SoundProblem::Pending;
  return nowUs - lastCallbackUs.load(std::memory_order_relaxed) > kStallUs ? SoundProblem::NoAudioServer
                                                                           : SoundProblem::None;
}
