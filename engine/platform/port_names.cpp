/*
 * Looks devices up by name or by number in list order; the first match wins, and an empty name
 * matches nothing.
 */
#include "engine/platform/port_names.h"

int FindPortNamed(const std::vector<MidiDeviceInfo>& devices, const std::string& name) {
  if (name.empty()) return kNoSuchPort;
  for (const MidiDeviceInfo& device : devices)
    if (device.name == name) return device.index;
  return kNoSuchPort;
}

std::string NameOfPort(const std::vector<MidiDeviceInfo>& devices, int index) {
  for (const MidiDeviceInfo& device : devices)
    if (device.index == index) return device.name;
  return {};
}
