/*
 * Merges the ALSA sequencer's ports and JACK's into one numbered list and opens a device by its
 * place in it. Listing and opening both go through Enumerate, so their numbers agree while the
 * system's ports stay the same. No list is kept between calls: a number is looked up among the
 * ports present at that moment.
 */
#include "engine/platform/system_midi_ports.h"

#include "engine/platform/alsa_seq_ports.h"
#include "engine/platform/jack_midi_ports.h"

// The header's extern declaration gives this const external linkage; without it the name would be
// local here.
const char* const kBuiltinSynthName = "Synthétiseur General MIDI intégré";

namespace {

// A port of the system, through the ALSA sequencer or through JACK.
struct SystemPort {
  enum class Kind { Alsa, Jack } kind;
  std::string name;
};

// A backward search from position 0 can match only at the start: "Quorla:out" is an own port, "My
// Quorla" is not.
bool IsOwnPort(const std::string& name) { return name.rfind(SystemMidiPorts::kClientName, 0) == 0; }

// Every port of one direction, ALSA first, then JACK. A system without the sequencer device or
// without a JACK server contributes nothing from it.
std::vector<SystemPort> Enumerate(bool destinations) {
  std::vector<SystemPort> ports;
  for (const std::string& name : ListAlsaMidiPorts(destinations))
    if (!name.empty() && !IsOwnPort(name)) ports.push_back(SystemPort{SystemPort::Kind::Alsa, name});
  for (const std::string& name : ListJackMidiPorts(destinations))
    if (!IsOwnPort(name)) ports.push_back(SystemPort{SystemPort::Kind::Jack, name});
  return ports;
}

// Entries already in the list keep their numbers and the ports count from 0, so the synthesizer
// stays at -1.
std::vector<MidiDeviceInfo> Numbered(const std::vector<SystemPort>& ports, std::vector<MidiDeviceInfo> list) {
  int index = 0;
  for (const SystemPort& p : ports) list.push_back({index++, p.name});
  return list;
}

}  // namespace

SystemMidiPorts::SystemMidiPorts(BuiltinSynthOptions synthOptions) : synthOptions(std::move(synthOptions)) {}

std::vector<MidiDeviceInfo> SystemMidiPorts::ListOutputs() {
  return Numbered(Enumerate(true), {{-1, kBuiltinSynthName}});
}

std::vector<MidiDeviceInfo> SystemMidiPorts::ListInputs() { return Numbered(Enumerate(false), {}); }

std::unique_ptr<MidiOutPort> SystemMidiPorts::OpenOutput(int device) {
  if (device == -1) return BuiltinSynthPort::Open(synthOptions);
  if (device < 0) return nullptr;
  std::vector<SystemPort> ports = Enumerate(true);
  // With two ALSA ports and one JACK port, 2 opens the JACK port and 3 gives null.
  if (device >= static_cast<int>(ports.size())) return nullptr;
  const SystemPort& p = ports[device];
  if (p.kind == SystemPort::Kind::Jack) return OpenJackMidiOutput(kClientName, "out", p.name);
  return OpenAlsaMidiOutput(kClientName, "out", p.name);
}

std::unique_ptr<MidiInPort> SystemMidiPorts::OpenInput(int device, MidiInputCallback callback) {
  if (device < 0 || !callback) return nullptr;
  std::vector<SystemPort> ports = Enumerate(false);
  if (device >= static_cast<int>(ports.size())) return nullptr;
  const SystemPort& p = ports[device];
  if (p.kind == SystemPort::Kind::Jack) return OpenJackMidiInput(kClientName, "in", p.name, std::move(callback));
  return OpenAlsaMidiInput(kClientName, "in", p.name, std::move(callback));
}
