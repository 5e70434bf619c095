#pragma once
// Ports listed by name in an order the test sets, that come and go as a system's do, for the
// tests of ports remembered by name.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/midi_port.h"

class NamedPorts : public MidiPortFactory {
public:
  struct Shared {
    std::vector<std::string> outputs, inputs;  // listed from 0 in this order
    std::vector<std::string> opened;            // every port opened, "out:" or "in:" and its name
    std::vector<std::string> started;           // inputs started
    bool lost = false;                          // open ports report themselves lost
    bool disconnected = false;                  // open system ports lost what they connect to
    SoundProblem synthProblem = SoundProblem::None;
    int synthRetries = 0;                       // times the synthesizer was let try its server again
  };

  explicit NamedPorts(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}

  std::vector<MidiDeviceInfo> ListOutputs() override {
    std::vector<MidiDeviceInfo> list{{-1, "Synthé intégré"}};
    for (size_t i = 0; i < shared->outputs.size(); ++i) list.push_back({static_cast<int>(i), shared->outputs[i]});
    return list;
  }
  std::vector<MidiDeviceInfo> ListInputs() override {
    std::vector<MidiDeviceInfo> list;
    for (size_t i = 0; i < shared->inputs.size(); ++i) list.push_back({static_cast<int>(i), shared->inputs[i]});
    return list;
  }
  std::unique_ptr<MidiOutPort> OpenOutput(int device) override {
    if (device == -1) {
      shared->opened.push_back("out:synth");
      return std::make_unique<Out>(shared, true);
    }
    if (device < 0 || device >= static_cast<int>(shared->outputs.size())) return nullptr;
    shared->opened.push_back("out:" + shared->outputs[device]);
    return std::make_unique<Out>(shared, false);
  }
  std::unique_ptr<MidiInPort> OpenInput(int device, MidiInputCallback) override {
    if (device < 0 || device >= static_cast<int>(shared->inputs.size())) return nullptr;
    shared->opened.push_back("in:" + shared->inputs[device]);
    return std::make_unique<In>(shared, shared->inputs[device]);
  }

private:
  struct Out : MidiOutPort {
    Out(std::shared_ptr<Shared> s, bool synth) : shared(std::move(s)), synth(synth) {}
    void Send(uint32_t) override {}
    void Reset() override {}
    // A port once lost stays lost, as a real one does.
    bool IsLost() const override { return (gone = gone || shared->lost); }
    mutable bool gone = false;
    bool IsDisconnected() const override { return !synth && shared->disconnected; }
    SoundProblem CannotSound() const override { return synth ? shared->synthProblem : SoundProblem::None; }
    void RetrySound() override {
      if (synth) ++shared->synthRetries;
    }
    std::shared_ptr<Shared> shared;
    bool synth;
  };
  struct In : MidiInPort {
    In(std::shared_ptr<Shared> s, std::string name) : shared(std::move(s)), name(std::move(name)) {}
    bool Start() override {
      shared->started.push_back(name);
      return true;
    }
    bool Reset() override { return true; }
    bool IsDisconnected() const override { return shared->disconnected; }
    bool IsLost() const override { return (gone = gone || shared->lost); }
    mutable bool gone = false;
    std::shared_ptr<Shared> shared;
    std::string name;
  };
  std::shared_ptr<Shared> shared;
};
