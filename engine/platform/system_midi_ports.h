#pragma once
#include <string>

#include "engine/platform/builtin_synth.h"
#include "engine/platform/midi_port.h"

// The program's devices: output -1 is the built-in synthesizer; outputs and inputs from 0 are the
// ports of the ALSA sequencer, then those of JACK, in that order, named as the system names them;
// both deliver each message on its due time (see alsa_seq_ports.h, jack_midi_ports.h). Quorla's own ports are left out,
// so opening a device never shifts the numbers of the others.
class SystemMidiPorts : public MidiPortFactory {
public:
  explicit SystemMidiPorts(BuiltinSynthOptions synthOptions = {});

  std::vector<MidiDeviceInfo> ListOutputs() override;
  std::vector<MidiDeviceInfo> ListInputs() override;
  std::unique_ptr<MidiOutPort> OpenOutput(int device) override;
  std::unique_ptr<MidiInPort> OpenInput(int device, MidiInputCallback callback) override;

  // The name Quorla's own MIDI client carries.
  static constexpr const char* kClientName = "Quorla";

private:
  BuiltinSynthOptions synthOptions;
};

// The name shown for output -1.
extern const char* const kBuiltinSynthName;
