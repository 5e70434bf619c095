#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "capture/audio_file_writer.h"

class CSong;

// What a render to an audio file plays and how it writes it.
struct OfflineRenderOptions {
  std::string soundFont;   // empty: the system's General MIDI soundfont
  int sampleRate = 44100;  // 8000 to 192000
  AudioSampleFormat sampleFormat = AudioSampleFormat::kPcm16;
  int32_t fromTick = 0;
  int32_t toTick = -1;  // -1: the last event the song plays (within its end)
  // The release after the end rings until the output falls below -90 dBFS, for at most this long.
  double tailSeconds = 5.0;
  // Synthesizer instances the notes are shared out to (see OfflineSynthOptions); 1 renders on a
  // single synthesizer, as a reference for comparisons.
  int instances = 4;
};

enum class RenderResult {
  kDone,
  kCancelled,    // the progress callback asked to stop; no file is left
  kBadRange,     // the range is empty
  kBadFormat,    // unknown extension, a rate out of range, or a sample format the container cannot hold
  kNoSoundFont,  // the synthesizer has no instruments to play with
  kWriteFailed,  // the file could not be made, written or renamed into place
  kEmptySong,    // the song plays no event: nothing to render
  kTooLong,      // the range and its tail last longer than kLongestRenderSeconds
};

// No render is longer than a day of audio (a damaged file may set its end weeks away).
constexpr double kLongestRenderSeconds = 24.0 * 3600.0;

// What a render found, beside its result.
struct RenderReport {
  FileFailure writeFailure = FileFailure::None;  // why the file could not be written
  std::string soundFont;                         // the soundfont tried (empty: none was found)
  const char* soundFontProblem = nullptr;        // why it does not load (French), null when it did
  int64_t frames = 0;                            // frames written
  double seconds = 0;                            // length of the range and its longest tail
};

// Called between pieces of the render with the part done so far (0 to 1); 0 stops it.
using RenderProgress = std::function<int(double fraction)>;

// Plays the song (or the range) through the engine's own playback on a simulated clock into an
// offline synthesizer, as fast as it renders, and writes the samples to `path` (format by its
// extension). The metronome is silent in the render and put back afterwards; nothing else of
// the song changes. Memory does not grow with the song's length: frames stream to the file.
RenderResult RenderSongToFile(CSong& song, const std::string& path, const OfflineRenderOptions& options,
                              const RenderProgress& progress = {}, RenderReport* report = nullptr);
