#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/sound_problem.h"
#include "model/time_units.h"

// What an input port hands to its callback as the message kind.
constexpr uint32_t kMidiInputData = 963;      // one short message (status and up to two data bytes)
constexpr uint32_t kMidiInputLongData = 964;  // anything longer (system exclusive); never requested

// Called on the port's own thread with the kind and, for short data, the packed message:
// status in bits 0-7, first data byte in bits 8-15, second in bits 16-23; `time` is when the
// message arrived on the engine's clock (TimerService::NowUs), or kUnknownTime.
constexpr Microseconds kUnknownTime{-1};
using MidiInputCallback = std::function<void(uint32_t kind, uint32_t message, Microseconds time)>;

// An open output device. Destroying it closes the device. Send and Reset may be called from
// several threads at once.
class MidiOutPort {
public:
  virtual ~MidiOutPort() = default;
  // Sends one packed short message.
  virtual void Send(uint32_t message) = 0;
  // Sends one packed short message due at `due` on the engine's clock (TimerService::NowUs).
  // A port that can schedule delivers it at that time (at once when it is already past); one
  // that cannot sends it now. Messages sent this way leave in order of their due times, those of
  // equal times in the order they were given.
  virtual void SendAt(uint32_t message, Microseconds due) {
    (void)due;
    Send(message);
  }
  // Sends a message played through from an input, where it arrived at `arrived` on the engine's
  // clock (kUnknownTime: not known). A port may place it a fixed delay after its arrival, so
  // everything played through comes out equally late; by default it leaves at once.
  virtual void SendThru(uint32_t message, Microseconds arrived) {
    (void)arrived;
    Send(message);
  }
  // Sends one system-exclusive message (F0 … F7, or an escape's bytes as they are) due at `due`,
  // in order with what SendAt is given. A port that cannot send long messages drops it.
  virtual void SendSysExAt(const uint8_t* bytes, size_t size, Microseconds due) {
    (void)bytes;
    (void)size;
    (void)due;
  }
  // Drops every message given to SendAt that has not left yet (stop, jump, tempo change).
  virtual void Withdraw() {}
  // Drops the messages given to SendAt that are due at or after `from`; those due earlier still
  // leave (a track muted while its next notes wait in the port).
  virtual void WithdrawFrom(Microseconds from) {
    (void)from;
    Withdraw();
  }
  // How long before their due time this port wants SendAt messages (its own delivery period);
  // 0 when it does not schedule, so the engine hands each message over only when it falls due.
  virtual Microseconds SchedulingLeadUs() const { return Microseconds(0); }
  // 1 once the device went away for good (its server shut down): sends are dropped from then on.
  virtual bool IsLost() const { return false; }
  // 1 when the port it was connected to went away while the device itself stays (that client
  // quit): nothing reaches it until it is opened again. May ask the system: not for a callback.
  virtual bool IsDisconnected() const { return false; }
  // Ends every note still sounding on the port with its own note-off, then sustain off,
  // all sound off and all notes off on every channel.
  virtual void Reset() = 0;
  // Waits until the device makes sound (a synthesizer still loading its instruments). 1 when
  // ready, 0 when it never will be.
  virtual bool WaitUntilReady() { return true; }
  // What keeps the port from sounding, None when nothing does. Does not wait.
  virtual SoundProblem CannotSound() const { return SoundProblem::None; }
  // Tries again to get what CannotSound reports missing (an audio server that came back). Does
  // not wait; may be called often, the port paces its own attempts.
  virtual void RetrySound() {}
};

// An open input device. It delivers nothing until Start; destroying it closes the device and
// returns only once no callback runs any more.
class MidiInPort {
public:
  virtual ~MidiInPort() = default;
  // Starts delivery of input messages to the callback. 1 on success.
  virtual bool Start() = 0;
  // Stops delivery and drops what is pending. 1 on success.
  virtual bool Reset() = 0;
  // 1 once the device went away for good (its server shut down).
  virtual bool IsLost() const { return false; }
  // 1 when the port it was connected to went away (see MidiOutPort::IsDisconnected).
  virtual bool IsDisconnected() const { return false; }
};

// One entry of a device list: the number the engine opens it by, and its name as shown.
struct MidiDeviceInfo {
  int index;
  std::string name;
};

// Enumerates and opens devices. Output -1 is the built-in synthesizer; outputs and inputs from 0
// on are the system's ports in a stable order. Nothing throws: a device that cannot be opened
// gives a null port.
class MidiPortFactory {
public:
  virtual ~MidiPortFactory() = default;
  // Outputs that can be opened, -1 first when there is one.
  virtual std::vector<MidiDeviceInfo> ListOutputs() = 0;
  // Inputs that can be opened, from 0.
  virtual std::vector<MidiDeviceInfo> ListInputs() = 0;
  virtual std::unique_ptr<MidiOutPort> OpenOutput(int device) = 0;
  virtual std::unique_ptr<MidiInPort> OpenInput(int device, MidiInputCallback callback) = 0;
};
