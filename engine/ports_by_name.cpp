// The engine's ports by name: the ports the user chose are opened at whatever number they have
// now, a chosen port that is not listed is missing (the built-in synthesizer or no input stands
// in), and one that comes back, or was lost, is reopened.
#include "engine/log.h"
#include "engine/midi_engine.h"
#include "engine/platform/port_names.h"
#include "model/settings.h"

void CMidiEngine::SetChosenPortNames(const std::string& outputName, const std::string& inputName) {
  portChoice.SetChosen(outputName, inputName);
}

std::string CMidiEngine::ChosenOutputName() const { return portChoice.Chosen(PortDirection::kOutput); }

std::string CMidiEngine::ChosenInputName() const { return portChoice.Chosen(PortDirection::kInput); }

std::string CMidiEngine::MissingOutputName() const { return portChoice.Missing(PortDirection::kOutput); }

std::string CMidiEngine::MissingInputName() const { return portChoice.Missing(PortDirection::kInput); }

void CMidiEngine::NoteMissing(PortDirection direction, const std::string& name) {
  portChoice.SetMissing(direction, name);
  portsMissing.fetch_add(1);
  if (direction == PortDirection::kOutput)
    qlog::Printf(qlog::Level::Warning, "périphériques",
                 "sortie MIDI « %s » absente : le synthétiseur intégré la remplace", name.c_str());
  else
    qlog::Printf(qlog::Level::Warning, "périphériques", "entrée MIDI « %s » absente : aucune entrée n'est ouverte",
                 name.c_str());
}

void CMidiEngine::OpenChosenPorts() {
  PortChoice::Names outputNames, inputNames;
  portChoice.Get(outputNames, inputNames);
  const std::string& wantInput = inputNames.chosen;
  const std::string& wantOutput = outputNames.chosen;
  const std::vector<MidiDeviceInfo> inputs = ports ? ports->ListInputs() : std::vector<MidiDeviceInfo>{};
  if (wantInput.empty()) {
    OpenInputPort(settings->inputDevice, inputs);
    // A record of numbers only: its port's name is the choice from now on.
    portChoice.ChooseOpen(PortDirection::kInput);
  } else if (const int device = FindPortNamed(inputs, wantInput); device != kNoSuchPort) {
    settings->inputDevice = device;
    OpenInputPort(device, inputs);
  } else {
    CloseInput();
    settings->inputDevice = -1;
    NoteMissing(PortDirection::kInput, wantInput);
  }
  const std::vector<MidiDeviceInfo> outputs = ports ? ports->ListOutputs() : std::vector<MidiDeviceInfo>{};
  if (wantOutput.empty()) {
    OpenOutputPort(settings->outputDevice, outputs);
    portChoice.ChooseOpen(PortDirection::kOutput);
  } else if (const int device = FindPortNamed(outputs, wantOutput); device != kNoSuchPort) {
    settings->outputDevice = device;
    OpenOutputPort(device, outputs);
  } else {
    settings->outputDevice = -1;
    OpenOutputPort(-1, outputs);
    NoteMissing(PortDirection::kOutput, wantOutput);
  }
}

bool CMidiEngine::ReconnectPorts() {
  if (!ports || !settings) return false;
  // The built-in synthesizer's audio stream comes back also while playing (the audio server was
  // restarted): the song sounds again where it is. Ports are reopened only when stopped.
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) output->RetrySound();
  }
  if (playing.load() != 0) return false;
  bool outputLost = false, inputLost = false, outputGone = false, inputGone = false;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) {
      outputLost = output->IsLost();
      outputGone = !outputLost && output->IsDisconnected();
    }
  }
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    inputLost = input != nullptr && input->IsLost();
    inputGone = input != nullptr && !inputLost && input->IsDisconnected();
  }
  // The port we were connected to left while our own stays: it is missing like one absent at
  // start-up, until it comes back.
  if (outputGone) {
    const std::string name = portChoice.Open(PortDirection::kOutput);
    settings->outputDevice = -1;
    OpenOutputPort(-1, ports->ListOutputs());
    NoteMissing(PortDirection::kOutput, name);
  }
  if (inputGone) {
    const std::string name = portChoice.Open(PortDirection::kInput);
    settings->inputDevice = -1;
    CloseInput();
    NoteMissing(PortDirection::kInput, name);
  }
  PortChoice::Names outputNames, inputNames;
  portChoice.Get(outputNames, inputNames);
  const std::string& wantOutput = outputNames.chosen;
  const std::string& wantInput = inputNames.chosen;
  const bool outputAway = !outputNames.missing.empty() || outputLost;
  const bool inputAway = !inputNames.missing.empty() || inputLost;
  bool reopened = false;
  if (!wantOutput.empty() && outputAway) {
    const std::vector<MidiDeviceInfo> outputs = ports->ListOutputs();
    const int device = FindPortNamed(outputs, wantOutput);
    if (device != kNoSuchPort && OpenOutputPort(device, outputs) != 0) {
      settings->outputDevice = device;
      portChoice.ClearMissing(PortDirection::kOutput);
      reopened = true;
    }
  }
  if (!wantInput.empty() && inputAway) {
    const std::vector<MidiDeviceInfo> inputs = ports->ListInputs();
    const int device = FindPortNamed(inputs, wantInput);
    if (device != kNoSuchPort && OpenInputPort(device, inputs)) {
      settings->inputDevice = device;
      if (inputStarted.load() != 0) StartInput();
      portChoice.ClearMissing(PortDirection::kInput);
      reopened = true;
    }
  }
  if (ReconnectTrackOutputs()) reopened = true;
  if (reopened) {
    portsRestored.fetch_add(1);
    qlog::Write(qlog::Level::Warning, "périphériques", "port MIDI revenu : il est rouvert");
  }
  return reopened;
}

int CMidiEngine::OpenInput(int device) {
  const std::vector<MidiDeviceInfo> inputs = ports ? ports->ListInputs() : std::vector<MidiDeviceInfo>{};
  const bool opened = OpenInputPort(device, inputs);
  portChoice.Choose(PortDirection::kInput, NameOfPort(inputs, device));
  return opened ? 1 : 0;
}

int CMidiEngine::OpenOutput(int device) {
  const std::vector<MidiDeviceInfo> outputs = ports ? ports->ListOutputs() : std::vector<MidiDeviceInfo>{};
  const int opened = OpenOutputPort(device, outputs);
  portChoice.Choose(PortDirection::kOutput, NameOfPort(outputs, device));
  return opened;
}

// The list read, the open ports are found by name: their numbers in the settings record follow
// the list, and one that is no longer listed gives way as at start-up.
std::vector<MidiDeviceInfo> CMidiEngine::GetOutputDevices() {
  std::vector<MidiDeviceInfo> list = ports ? ports->ListOutputs() : std::vector<MidiDeviceInfo>{};
  if (!settings || playing.load() != 0) return list;
  const std::string open = portChoice.Open(PortDirection::kOutput);
  if (open.empty()) return list;
  if (const int device = FindPortNamed(list, open); device != kNoSuchPort) {
    settings->outputDevice = device;
  } else {
    settings->outputDevice = -1;
    OpenOutputPort(-1, list);
    NoteMissing(PortDirection::kOutput, open);
  }
  return list;
}

std::vector<MidiDeviceInfo> CMidiEngine::GetInputDevices() {
  std::vector<MidiDeviceInfo> list = ports ? ports->ListInputs() : std::vector<MidiDeviceInfo>{};
  if (!settings || playing.load() != 0) return list;
  const std::string open = portChoice.Open(PortDirection::kInput);
  if (open.empty()) return list;
  if (const int device = FindPortNamed(list, open); device != kNoSuchPort) {
    settings->inputDevice = device;
  } else {
    settings->inputDevice = -1;
    CloseInput();
    NoteMissing(PortDirection::kInput, open);
  }
  return list;
}
