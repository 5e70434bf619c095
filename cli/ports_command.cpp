// quorla-cli ports: the MIDI devices Quorla can open, one per line: kind and number, a tab, the
// name. Output -1 is the built-in synthesizer.
#include <cstdio>

#include "cli/commands.h"
#include "engine/platform/system_midi_ports.h"

int RunPortsCommand(int argc, char**) {
  if (argc != 1) {
    std::fprintf(stderr, "Utilisation : quorla-cli ports\n");
    return kExitUsage;
  }
  SystemMidiPorts ports;
  for (const MidiDeviceInfo& d : ports.ListOutputs()) std::printf("output %d\t%s\n", d.index, d.name.c_str());
  for (const MidiDeviceInfo& d : ports.ListInputs()) std::printf("input %d\t%s\n", d.index, d.name.c_str());
  return kExitOk;
}
