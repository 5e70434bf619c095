#pragma once
#include <string>
#include <vector>

#include "engine/platform/midi_port.h"

// Ports are remembered by name: their numbers follow the order the system lists them in, which
// changes as clients come and go.

// The number of the device called `name` in `devices`, or kNoSuchPort.
constexpr int kNoSuchPort = -2;
int FindPortNamed(const std::vector<MidiDeviceInfo>& devices, const std::string& name);
// The name of device `index` in `devices`, empty when it is not listed.
std::string NameOfPort(const std::vector<MidiDeviceInfo>& devices, int index);
