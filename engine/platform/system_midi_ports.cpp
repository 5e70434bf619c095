#include "engine/platform/system_midi_ports.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <atomic>
#include <type_traits>
#include <mutex>
#include <vector>

#include "engine/platform/jack_midi_ports.h"
#include "engine/platform/sounding_notes.h"

const char* const kBuiltinSynthName = "Synthétiseur General MIDI intégré";

namespace {

void IgnoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

// A port of the system: through RtMidi's ALSA back end, or through JACK directly.
struct SystemPort {
  RtMidi::Api api;  // LINUX_ALSA or UNIX_JACK
  std::string name;
};

// The ALSA back end needs the sequencer device; without it, trying only fills stderr.
bool AlsaSequencerPresent() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

bool IsOwnPort(const std::string& name) {
  return name.rfind(SystemMidiPorts::kClientName, 0) == 0;
}

// Every port of one kind, ALSA first, then JACK. A back end that cannot start (no /dev/snd, no
// JACK server) contributes nothing.
template <class RtMidiKind>
std::vector<SystemPort> Enumerate() {
  std::vector<SystemPort> ports;
  if (AlsaSequencerPresent()) {
    try {
      RtMidiKind probe(RtMidi::LINUX_ALSA, std::string(SystemMidiPorts::kClientName) + " list");
      probe.setErrorCallback(IgnoreRtMidiError, nullptr);
      unsigned int count = probe.getPortCount();
      for (unsigned int i = 0; i < count; ++i) {
        std::string name = probe.getPortName(i);
        if (name.empty() || IsOwnPort(name)) continue;
        ports.push_back(SystemPort{RtMidi::LINUX_ALSA, name});
      }
    } catch (...) {
    }
  }
  // We send to JACK's input ports and receive from its output ports.
  for (const std::string& name : ListJackMidiPorts(std::is_same_v<RtMidiKind, RtMidiOut>))
    if (!IsOwnPort(name)) ports.push_back(SystemPort{RtMidi::UNIX_JACK, name});
  return ports;
}

// Bytes a message occupies on the wire, by its status.
size_t MessageLength(uint32_t status) {
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;
  if (status == 0xF1 || status == 0xF3) return 2;
  if (status == 0xF2) return 3;
  return 1;
}

class RtMidiOutPort : public MidiOutPort {
public:
  explicit RtMidiOutPort(std::unique_ptr<RtMidiOut> out) : out(std::move(out)) {}
  ~RtMidiOutPort() override {
    try {
      out->closePort();
    } catch (...) {
    }
  }
  void Send(uint32_t message) override {
    std::lock_guard<std::mutex> lock(mutex);
    notes.Track(message);
    Write(message);
  }
  void Reset() override {
    std::lock_guard<std::mutex> lock(mutex);
    for (uint32_t off : notes.TakeNoteOffs()) Write(off);
    for (uint32_t m : SoundingNotes::ChannelSilence()) Write(m);
  }

private:
  void Write(uint32_t message) {
    unsigned char bytes[3] = {static_cast<unsigned char>(message & 0xFF),
                              static_cast<unsigned char>((message >> 8) & 0x7F),
                              static_cast<unsigned char>((message >> 16) & 0x7F)};
    try {
      out->sendMessage(bytes, MessageLength(bytes[0]));
    } catch (...) {
    }
  }
  std::mutex mutex;
  std::unique_ptr<RtMidiOut> out;
  SoundingNotes notes;
};

class RtMidiInPort : public MidiInPort {
public:
  RtMidiInPort(std::unique_ptr<RtMidiIn> in, MidiInputCallback callback) : in(std::move(in)), callback(std::move(callback)) {}
  ~RtMidiInPort() override {
    delivering = false;
    if (!in) return;
    try {
      in->cancelCallback();
      in->closePort();
    } catch (...) {
    }
    in.reset();  // the back end's thread or client ends here, before the callback goes away
  }
  void Adopt(std::unique_ptr<RtMidiIn> opened) { in = std::move(opened); }
  int Start() override {
    delivering = true;
    return 1;
  }
  int Reset() override {
    delivering = false;
    return 1;
  }
  static void Arrived(double, std::vector<unsigned char>* bytes, void* context) {
    auto* self = static_cast<RtMidiInPort*>(context);
    if (!self->delivering || !bytes || bytes->empty()) return;
    if (bytes->size() > 3 || (*bytes)[0] == 0xF0) {
      self->callback(kMidiInputLongData, 0, kUnknownTime);
      return;
    }
    uint32_t message = (*bytes)[0];
    if (bytes->size() > 1) message |= static_cast<uint32_t>((*bytes)[1]) << 8;
    if (bytes->size() > 2) message |= static_cast<uint32_t>((*bytes)[2]) << 16;
    self->callback(kMidiInputData, message, kUnknownTime);
  }

private:
  std::unique_ptr<RtMidiIn> in;
  MidiInputCallback callback;
  std::atomic<bool> delivering{false};
};

}  // namespace

SystemMidiPorts::SystemMidiPorts(BuiltinSynthOptions synthOptions) : synthOptions(std::move(synthOptions)) {}

std::vector<MidiDeviceInfo> SystemMidiPorts::ListOutputs() {
  std::vector<MidiDeviceInfo> list{{-1, kBuiltinSynthName}};
  int index = 0;
  for (const SystemPort& p : Enumerate<RtMidiOut>()) list.push_back({index++, p.name});
  return list;
}

std::vector<MidiDeviceInfo> SystemMidiPorts::ListInputs() {
  std::vector<MidiDeviceInfo> list;
  int index = 0;
  for (const SystemPort& p : Enumerate<RtMidiIn>()) list.push_back({index++, p.name});
  return list;
}

std::unique_ptr<MidiOutPort> SystemMidiPorts::OpenOutput(int device) {
  if (device == -1) return BuiltinSynthPort::Open(synthOptions);
  if (device < 0) return nullptr;
  std::vector<SystemPort> ports = Enumerate<RtMidiOut>();
  if (device >= static_cast<int>(ports.size())) return nullptr;
  const SystemPort& p = ports[device];
  if (p.api == RtMidi::UNIX_JACK) return OpenJackMidiOutput(kClientName, "out", p.name);
  try {
    auto out = std::make_unique<RtMidiOut>(p.api, kClientName);
    out->setErrorCallback(IgnoreRtMidiError, nullptr);
    // The numbering of the back end may have moved since the list was made: find the port again.
    unsigned int count = out->getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      if (out->getPortName(i) != p.name) continue;
      out->openPort(i, "out");
      if (!out->isPortOpen()) return nullptr;
      return std::make_unique<RtMidiOutPort>(std::move(out));
    }
  } catch (...) {
  }
  return nullptr;
}

std::unique_ptr<MidiInPort> SystemMidiPorts::OpenInput(int device, MidiInputCallback callback) {
  if (device < 0 || !callback) return nullptr;
  std::vector<SystemPort> ports = Enumerate<RtMidiIn>();
  if (device >= static_cast<int>(ports.size())) return nullptr;
  const SystemPort& p = ports[device];
  if (p.api == RtMidi::UNIX_JACK) return OpenJackMidiInput(kClientName, "in", p.name, std::move(callback));
  try {
    auto in = std::make_unique<RtMidiIn>(p.api, kClientName);
    in->setErrorCallback(IgnoreRtMidiError, nullptr);
    in->ignoreTypes(true, true, true);
    unsigned int count = in->getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      if (in->getPortName(i) != p.name) continue;
      auto port = std::make_unique<RtMidiInPort>(nullptr, std::move(callback));
      // The callback needs the port's address, so the RtMidiIn is handed over after setting it.
      in->setCallback(&RtMidiInPort::Arrived, port.get());
      in->openPort(i, "in");
      if (!in->isPortOpen()) return nullptr;
      port->Adopt(std::move(in));
      return port;
    }
  } catch (...) {
  }
  return nullptr;
}
