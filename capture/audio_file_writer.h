#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_failure.h"

typedef struct sf_private_tag SNDFILE;

// The containers a render can be written to, told by the target's extension.
enum class AudioFileType { kUnknown, kWave, kFlac, kOgg };
// .wav, .flac or .ogg, letter case ignored.
AudioFileType AudioFileTypeOfPath(const std::string& path);

// Samples as stored: 16-bit integers, or 32-bit floats (WAVE only; Ogg Vorbis always codes floats).
enum class AudioSampleFormat { kPcm16, kFloat32 };

// Writes a stereo audio file through libsndfile while its frames arrive. The frames go to a
// temporary file of an unpredictable name in the target's folder (".NAME.XXXXXX.part", made
// exclusively, never through a link someone planted), so an unfinished render never takes the
// target's name; Finish closes the file and renames it into place. The bytes depend only on the
// frames given: no date, no random stream number.
//
// A WAVE holds at most 4 GiB: a render announced larger is written as RF64 (the WAVE layout with
// 64-bit sizes), and a plain WAVE refuses the frame that would pass its limit rather than wrap
// its header.
class AudioFileWriter {
public:
  AudioFileWriter() = default;
  ~AudioFileWriter();  // an unfinished file is deleted
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  // Creates the temporary file. expectedFrames: how many frames the file may get at most (0:
  // unknown), which chooses RF64 for a WAVE beyond 4 GiB. 0 when the type cannot hold the sample
  // format, the target is not a regular file, or the file cannot be made (Failure() says why).
  bool Create(const std::string& path, AudioFileType type, int sampleRate, AudioSampleFormat format,
              int64_t expectedFrames = 0);
  // Appends frames (samples beyond ±1 are clipped). 0 once any write has failed.
  bool Append(const float* left, const float* right, int frames);
  // Closes and renames to the target (replacing it). 1 when the complete file is in place; 0
  // when a write, the close or the rename failed (nothing is left behind then).
  bool Finish();
  // Closes and deletes the unfinished file.
  void Discard();

  bool IsOpen() const { return file != nullptr; }
  int64_t Frames() const { return frames; }
  // The open temporary file's path, empty when none is open.
  const std::string& TemporaryPath() const { return temporary; }
  // Why Create, Append or Finish failed.
  FileFailure Failure() const { return failure; }
  // The file is RF64 rather than a plain WAVE.
  bool IsRf64() const { return rf64; }
  // The largest data a plain WAVE may hold, in bytes (tests lower it).
  void SetWaveDataLimit(uint64_t bytes) { waveDataLimit = bytes; }
  static constexpr uint64_t kWaveDataLimit = 0xFFFFFFFFull - 4096;

private:
  SNDFILE* file = nullptr;
  std::string path;
  std::string temporary;
  AudioFileType type = AudioFileType::kUnknown;
  AudioSampleFormat format = AudioSampleFormat::kPcm16;
  int64_t frames = 0;
  bool failed = false;
  bool rf64 = false;
  int bytesPerFrame = 4;
  uint64_t waveDataLimit = kWaveDataLimit;
  FileFailure failure = FileFailure::None;
  std::vector<int16_t> shorts;
  std::vector<float> floats;
};

// Sets the stream number of every page of an Ogg file to `serial` and recomputes the pages'
// checksums. 1 on success.
bool SetOggStreamSerial(const std::string& path, uint32_t serial);
