#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

// The containers a render can be written to, told by the target's extension.
enum class AudioFileType { kUnknown, kWave, kFlac, kOgg };
// .wav, .flac or .ogg, letter case ignored.
AudioFileType AudioFileTypeOfPath(const std::string& path);

// Samples as stored: 16-bit integers, or 32-bit floats (WAVE only; Ogg Vorbis always codes floats).
enum class AudioSampleFormat { kPcm16, kFloat32 };

// Writes a stereo audio file through libsndfile while its frames arrive. The frames go to
// "<path>.part" beside the target, so an unfinished render never takes the target's name; Finish
// closes the file and renames it into place. The bytes depend only on the frames given: no date,
// no random stream number.
class AudioFileWriter {
public:
  AudioFileWriter() = default;
  ~AudioFileWriter();  // an unfinished file is deleted
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  // Creates the temporary file. 0 when the type cannot hold the sample format or the file
  // cannot be made.
  int Create(const std::string& path, AudioFileType type, int sampleRate, AudioSampleFormat format);
  // Appends frames (samples beyond ±1 are clipped). 0 once any write has failed.
  int Append(const float* left, const float* right, int frames);
  // Closes and renames to the target (replacing it). 1 when the complete file is in place; 0
  // when a write, the close or the rename failed (nothing is left behind then).
  int Finish();
  // Closes and deletes the unfinished file.
  void Discard();

  int IsOpen() const { return file != nullptr; }
  int64_t Frames() const { return frames; }
  static std::string TemporaryPath(const std::string& path) { return path + ".part"; }

private:
  SNDFILE* file = nullptr;
  std::string path;
  AudioFileType type = AudioFileType::kUnknown;
  AudioSampleFormat format = AudioSampleFormat::kPcm16;
  int64_t frames = 0;
  int failed = 0;
  std::vector<int16_t> shorts;
  std::vector<float> floats;
};

// Sets the stream number of every page of an Ogg file to `serial` and recomputes the pages'
// checksums. 1 on success.
int SetOggStreamSerial(const std::string& path, uint32_t serial);
