#pragma once
// The sound card as the WAVE conversion sees it: a recording mixer whose source lines can be
// selected, and an audio input that fills queued buffers with PCM samples and reports each
// filled buffer, its opening and its closing as notifications.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/wave_format.h"

// One buffer handed to an input. The input writes data[0..bytesRecorded) and hands the header
// back in a BufferFilled notification; the owner keeps header and data alive until then.
struct AudioBufferHeader {
  uint8_t* data = nullptr;
  uint32_t bufferLength = 0;
  uint32_t bytesRecorded = 0;
};

// InputFailed: the input stopped delivering samples (its audio server went away); the buffers
// it held were given back first, and it stays open until closed.
enum class AudioNoticeKind { InputOpened, BufferFilled, InputClosed, Completion, InputFailed };

struct AudioNotice {
  AudioNoticeKind kind = AudioNoticeKind::InputOpened;
  AudioBufferHeader* header = nullptr;  // BufferFilled: the buffer given back
  uint32_t bytes = 0;                   // BufferFilled: bytes recorded into it
  int code = 0;                         // Completion: what ended the capture
};

// Where an input posts its notifications, in order. Post may be called from any thread.
class AudioNoticeTarget {
public:
  virtual ~AudioNoticeTarget() = default;
  virtual void Post(const AudioNotice& notice) = 0;
};

// An open audio input. It posts InputOpened once open, then BufferFilled for every buffer it
// gives back, in the order they were added, and InputClosed after the last of them.
class AudioInput {
public:
  virtual ~AudioInput() = default;  // closes the input if still open
  // Queues an empty buffer. 1 on success.
  virtual bool AddBuffer(AudioBufferHeader* header) = 0;
  // Starts filling the queued buffers. 1 on success.
  virtual bool Start() = 0;
  // Stops recording and gives every queued buffer back, the one being filled with what it holds.
  virtual bool Reset() = 0;
  // Gives back what is still queued, closes and posts InputClosed. 0 when already closed.
  virtual bool Close() = 0;
};

// One source line of the recording mixer.
struct MixerSourceLine {
  std::string name;
  int analogSource = 0;  // 1 for a line of the analog-source kind
};

// The recording mixer: the lines the input can record from, one of them selected.
class RecordingMixer {
public:
  virtual ~RecordingMixer() = default;
  virtual std::vector<MixerSourceLine> SourceLines() = 0;
  // Makes line `index` the recording source. 1 on success.
  virtual bool SelectSource(int index) = 0;
};

// The sound card's services.
class AudioSystem {
public:
  virtual ~AudioSystem() = default;
  virtual int MixerDeviceCount() = 0;
  // Null when the mixer cannot be opened.
  virtual std::unique_ptr<RecordingMixer> OpenMixer(int device) = 0;
  // Opens input `device` for the format; notifications go to target. Null when it cannot open.
  virtual std::unique_ptr<AudioInput> OpenInput(int device, const WaveFormat& format, AudioNoticeTarget* target) = 0;
};

// Selects the first analog-source line named "Mixage stéréo" or "Stereo Mix". 1 when one was
// selected; 0 leaves the mixer's current source.
bool SelectStereoMix(RecordingMixer& mixer);
