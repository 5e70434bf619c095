/*
 * Simulates a sound card in memory without a thread: each notice is posted from inside the call
 * that causes it. OpenInput resets the shared input state and keeps the target; the input object
 * queues buffers there, and Fill, Record and Fail work on the same queue from outside. Bytes reach
 * a buffer only after both AddBuffer and Start, and buffers come back in the order they were
 * queued.
 */
#include "capture/scripted_audio_system.h"

#include <algorithm>
#include <cstring>

namespace {

class ScriptedMixer : public RecordingMixer {
public:
  explicit ScriptedMixer(ScriptedAudioSystem& system) : system(system) {}
  std::vector<MixerSourceLine> SourceLines() override { return system.lines; }
  bool SelectSource(int index) override {
    if (index < 0 || index >= static_cast<int>(system.lines.size())) return false;
    system.selectedLine = index;
    return true;
  }

private:
  ScriptedAudioSystem& system;
};

}  // namespace

class ScriptedAudioInput final : public AudioInput {
public:
  // Static, so Fail can call it with only the system at hand. Partly filled and empty buffers come
  // back too, with their actual byte count.
  static void GiveBackAll(ScriptedAudioSystem& system) {
    while (!system.input.queued.empty()) {
      AudioBufferHeader* header = system.input.queued.front();
      system.input.queued.pop_front();
      system.target->Post({AudioNoticeKind::BufferFilled, header, header->bytesRecorded, 0});
    }
  }
  explicit ScriptedAudioInput(ScriptedAudioSystem& system) : system(system) {}
  ~ScriptedAudioInput() override { Close(); }
  bool AddBuffer(AudioBufferHeader* header) override {
    if (!system.input.open || !header) return false;
    header->bytesRecorded = 0;
    system.input.queued.push_back(header);
    return true;
  }
  bool Start() override {
    if (!system.input.open) return false;
    system.input.started = true;
    return true;
  }
  bool Reset() override {
    if (!system.input.open) return false;
    ++system.input.resets;
    system.input.started = false;
    GiveBackAll();
    return true;
  }
  bool Close() override {
    if (!system.input.open) return false;
    // Buffers go back before InputClosed, which is thus this input's last notice; once open is
    // cleared, the destructor's Close does nothing.
    GiveBackAll();
    ++system.input.closes;
    system.input.open = false;
    system.target->Post({AudioNoticeKind::InputClosed, nullptr, 0, 0});
    return true;
  }

private:
  void GiveBackAll() { GiveBackAll(system); }
  ScriptedAudioSystem& system;
};

std::unique_ptr<RecordingMixer> ScriptedAudioSystem::OpenMixer(int device) {
  if (device != 0 || !mixerOpens || mixerCount <= 0) return nullptr;
  return std::make_unique<ScriptedMixer>(*this);
}

std::unique_ptr<AudioInput> ScriptedAudioSystem::OpenInput(int device, const WaveFormat& format,
                                                           AudioNoticeTarget* noticeTarget) {
  if (device != 0 || !inputOpens || input.open) return nullptr;
  target = noticeTarget;
  openedFormat = format;
  ++inputsOpened;
  // Drops the previous input's counts, which stay readable after its close until here;
  // inputsOpened runs on.
  input = {};
  input.open = true;
  auto opened = std::make_unique<ScriptedAudioInput>(*this);
  // Posted before the caller holds the input, so a target that needs it must defer handling.
  target->Post({AudioNoticeKind::InputOpened, nullptr, 0, 0});
  return opened;
}

bool ScriptedAudioSystem::Fill(uint32_t bytes, uint8_t value) {
  if (!input.open || !input.started || input.queued.empty()) return false;
  AudioBufferHeader* header = input.queued.front();
  const uint32_t room = header->bufferLength - header->bytesRecorded;
  bytes = std::min(bytes, room);
  std::memset(header->data + header->bytesRecorded, value, bytes);
  header->bytesRecorded += bytes;
  if (header->bytesRecorded == header->bufferLength) {
    input.queued.pop_front();
    target->Post({AudioNoticeKind::BufferFilled, header, header->bytesRecorded, 0});
  }
  return true;
}

bool ScriptedAudioSystem::Record(uint32_t bytes, uint8_t value) {
  // 10 bytes into three empty 4-byte buffers go as 4, 4 and 2, and the third stays queued. If the
  // queue runs out midway, the result is false but the earlier bytes stay written.
  while (bytes > 0) {
    if (input.queued.empty()) return false;
    const uint32_t room = input.queued.front()->bufferLength - input.queued.front()->bytesRecorded;
    const uint32_t part = std::min(bytes, room);
    if (!Fill(part, value)) return false;
    bytes -= part;
  }
  return true;
}

bool ScriptedAudioSystem::Fail() {
  if (!input.open) return false;
  // The input stays open, so OpenInput returns null until it is closed.
  input.started = false;
  ScriptedAudioInput::GiveBackAll(*this);
  target->Post({AudioNoticeKind::InputFailed, nullptr, 0, 0});
  return true;
}
