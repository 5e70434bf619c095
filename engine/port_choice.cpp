/*
 * Keeps the port names of both directions behind one mutex: each method here locks it for its
 * whole body, and readers get copies that later changes cannot touch.
 */
#include "engine/port_choice.h"

std::string PortChoice::Chosen(PortDirection direction) const {
  std::lock_guard<std::mutex> lock(mutex);
  return Of(direction).chosen;
}

std::string PortChoice::Open(PortDirection direction) const {
  std::lock_guard<std::mutex> lock(mutex);
  return Of(direction).open;
}

std::string PortChoice::Missing(PortDirection direction) const {
  std::lock_guard<std::mutex> lock(mutex);
  return Of(direction).missing;
}

void PortChoice::Get(Names& outputNames, Names& inputNames) const {
  std::lock_guard<std::mutex> lock(mutex);
  outputNames = output;
  inputNames = input;
}

// Both choices change under one lock; the open and missing names stay as they were.
void PortChoice::SetChosen(const std::string& outputName, const std::string& inputName) {
  std::lock_guard<std::mutex> lock(mutex);
  output.chosen = outputName;
  input.chosen = inputName;
}

void PortChoice::Choose(PortDirection direction, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex);
  Of(direction).chosen = name;
  // ReconnectPorts tries to reopen the choice while a missing name is set, so an old one must not
  // outlive a new choice.
  Of(direction).missing.clear();
}

void PortChoice::ChooseOpen(PortDirection direction) {
  std::lock_guard<std::mutex> lock(mutex);
  // With no port open this empties the choice, and OpenChosenPorts then goes by device number.
  Of(direction).chosen = Of(direction).open;
}

void PortChoice::SetOpen(PortDirection direction, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex);
  Of(direction).open = name;
}

// The choice is kept, so ReconnectPorts can look for it by name.
void PortChoice::SetMissing(PortDirection direction, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex);
  Of(direction).missing = name;
}

void PortChoice::ClearMissing(PortDirection direction) {
  std::lock_guard<std::mutex> lock(mutex);
  Of(direction).missing.clear();
}
