#include "capture/pulse_audio_system.h"

#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

pa_simple* OpenRecordStream(const std::string& source, const WaveFormat& format, uint32_t fragmentBytes) {
  pa_sample_spec sampleFormat{};
  sampleFormat.format = format.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  sampleFormat.rate = format.sampleRate;
  sampleFormat.channels = static_cast<uint8_t>(format.channels);
  // Small fragments, so a read returns as soon as its samples are there.
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = static_cast<uint32_t>(-1);
  attributes.prebuf = static_cast<uint32_t>(-1);
  attributes.minreq = static_cast<uint32_t>(-1);
  attributes.fragsize = fragmentBytes;
  int error = 0;
  return pa_simple_new(nullptr, "Quorla", PA_STREAM_RECORD, source.empty() ? nullptr : source.c_str(),
                       "Enregistrement en fichier WAVE", &sampleFormat, nullptr, &attributes, &error);
}

class PulseMixer : public RecordingMixer {
public:
  explicit PulseMixer(PulseAudioSystem& system) : system(system) {}
  std::vector<MixerSourceLine> SourceLines() override { return {{"Source par défaut", 1}, {"Stereo Mix", 1}}; }
  bool SelectSource(int index) override {
    if (index == 0) system.SetSource(std::string());
    else if (index == 1) system.SetSource(PulseAudioSystem::kMonitorSource);
    else return false;
    return true;
  }

private:
  PulseAudioSystem& system;
};

// Reads the stream in pieces of about 10 ms into the buffer at the head of the queue, so a
// reset can give back a partly filled buffer promptly. A new record stream of a monitor may
// deliver nothing for a second or more and then a burst of old samples; the input reports
// itself open only once samples arrive as they are played, so the song that starts then is
// recorded from its first note.
class PulseAudioInput final : public AudioInput {
public:
  PulseAudioInput(pa_simple* stream, uint32_t pieceBytes, uint32_t pieceMicroseconds, AudioNoticeTarget* target)
      : stream(stream), pieceBytes(pieceBytes), pieceMicroseconds(pieceMicroseconds), target(target) {
    worker = std::thread([this, target] {
      if (WaitUntilLive()) {
        target->Post({AudioNoticeKind::InputOpened, nullptr, 0, 0});
      } else if (!IsClosed()) {
        target->Post({AudioNoticeKind::InputFailed, nullptr, 0, 0});
      }
      Run();
    });
  }
  ~PulseAudioInput() override { Close(); }

  bool AddBuffer(AudioBufferHeader* header) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (closed || !header || !header->data || header->bufferLength == 0) return false;
    header->bytesRecorded = 0;
    queue.push_back(header);
    wake.notify_all();
    return true;
  }
  bool Start() override {
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) return false;
    started = true;
    wake.notify_all();
    return true;
  }
  bool Reset() override {
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) return false;
    resetRequested = true;
    wake.notify_all();
    return true;
  }
  bool Close() override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (closed) return false;
      closed = true;
      wake.notify_all();
    }
    if (worker.joinable()) worker.join();
    pa_simple_free(stream);
    stream = nullptr;
    target->Post({AudioNoticeKind::InputClosed, nullptr, 0, 0});
    return true;
  }

private:
  bool IsClosed() {
    std::lock_guard<std::mutex> lock(mutex);
    return closed;
  }

  // Reads and drops samples until a read has to wait for half a piece. 0 when closed meanwhile
  // or the stream failed.
  bool WaitUntilLive() {
    std::vector<uint8_t> piece(pieceBytes);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (closed) return false;
      }
      const auto before = std::chrono::steady_clock::now();
      int error = 0;
      if (pa_simple_read(stream, piece.data(), piece.size(), &error) < 0) return false;
      const auto after = std::chrono::steady_clock::now();
      if (after - before >= std::chrono::microseconds(pieceMicroseconds / 2) || after >= giveUp) return true;
    }
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return closed || resetRequested || (started && !failed && !queue.empty()); });
      if (closed || resetRequested) {
        GiveBackAll();
        resetRequested = false;
        started = false;
        if (closed) return;
        continue;
      }
      AudioBufferHeader* header = queue.front();
      const uint32_t piece = std::min(pieceBytes, header->bufferLength - header->bytesRecorded);
      uint8_t* at = header->data + header->bytesRecorded;
      lock.unlock();
      int error = 0;
      const int result = pa_simple_read(stream, at, piece, &error);
      lock.lock();
      if (result < 0) {
        // The server went away: what was recorded comes back, the owner learns that nothing
        // more will come, and buffers queued later wait for the close.
        GiveBackAll();
        started = false;
        failed = true;
        target->Post({AudioNoticeKind::InputFailed, nullptr, 0, 0});
        continue;
      }
      header->bytesRecorded += piece;
      if (header->bytesRecorded >= header->bufferLength) {
        queue.pop_front();
        target->Post({AudioNoticeKind::BufferFilled, header, header->bytesRecorded, 0});
      }
    }
  }

  void GiveBackAll() {
    while (!queue.empty()) {
      AudioBufferHeader* header = queue.front();
      queue.pop_front();
      target->Post({AudioNoticeKind::BufferFilled, header, header->bytesRecorded, 0});
    }
  }

  pa_simple* stream;
  const uint32_t pieceBytes;
  const uint32_t pieceMicroseconds;
  AudioNoticeTarget* target;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<AudioBufferHeader*> queue;
  bool started = false;
  bool resetRequested = false;
  bool closed = false;
  bool failed = false;  // a read failed: the stream delivers nothing more
  std::thread worker;
};

}  // namespace

int PulseAudioSystem::MixerDeviceCount() {
  if (!serverChecked) {
    // A short record stream of the default source answers whether a server is reachable.
    pa_simple* probe = OpenRecordStream(std::string(), MakePcmFormat(11025, 8, 1), 110);
    serverUp = probe != nullptr;
    if (probe) pa_simple_free(probe);
    serverChecked = true;
  }
  return serverUp ? 1 : 0;
}

std::unique_ptr<RecordingMixer> PulseAudioSystem::OpenMixer(int device) {
  if (device != 0 || (MixerDeviceCount() == 0)) return nullptr;
  return std::make_unique<PulseMixer>(*this);
}

std::unique_ptr<AudioInput> PulseAudioSystem::OpenInput(int device, const WaveFormat& format,
                                                        AudioNoticeTarget* target) {
  if (device != 0 || !target || format.blockAlign == 0 || format.sampleRate == 0) return nullptr;
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return nullptr;
  const uint32_t piece =
      std::max<uint32_t>(format.blockAlign, format.averageBytesPerSecond / 100 / format.blockAlign * format.blockAlign);
  pa_simple* stream = OpenRecordStream(source, format, piece);
  if (!stream) return nullptr;
  const uint32_t microseconds = static_cast<uint32_t>(uint64_t(piece) * 1000000u / format.averageBytesPerSecond);
  return std::make_unique<PulseAudioInput>(stream, piece, microseconds, target);
}
