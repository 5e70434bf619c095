#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/platform/midi_port.h"
#include "engine/platform/timer_service.h"

// One thing an output of RecordingMidiPorts was asked to do.
struct SentMessage {
  uint32_t timeMs;                  // the clock's time when it was sent
  uint32_t message;                 // the packed message; for a reset marker 0
  int device;                       // output device it went to
  bool reset;                       // true: the marker of a Reset (its note-offs and silence follow it)
  bool byReset;                     // true: sent by a Reset of the port, not by its user
  int64_t dueUs = -1;               // the due time given to SendAt (clock microseconds); -1 for Send
  std::vector<uint8_t> sysEx = {};  // a system-exclusive message's bytes (message 0xF0); else empty
};

// Ports that log what they are sent, for tests: outputs -1 .. outputCount-1 and inputs
// 0 .. inputCount-1, named "Test out N" and "Test in N". Inject plays a message into the open,
// started inputs on the calling thread.
class RecordingMidiPorts : public MidiPortFactory {
public:
  // The clock stamps each logged message; without one every time is 0.
  explicit RecordingMidiPorts(TimerService* clock = nullptr, int outputCount = 2, int inputCount = 2);

  std::vector<MidiDeviceInfo> ListOutputs() override;
  std::vector<MidiDeviceInfo> ListInputs() override;
  std::unique_ptr<MidiOutPort> OpenOutput(int device) override;
  std::unique_ptr<MidiInPort> OpenInput(int device, MidiInputCallback callback) override;

  // Delivers a short message to every open and started input; 1 when one took it.
  int Inject(uint32_t message, uint32_t kind = kMidiInputData, Microseconds time = kUnknownTime);
  std::vector<SentMessage> Sent() const;
  void ClearSent();
  int OpenOutputs() const;
  int OpenInputs() const;
  // Calls of Withdraw or WithdrawFrom on any output.
  int Withdrawals() const;
  // The fromUs of each WithdrawFrom call, in order.
  std::vector<int64_t> PartialWithdrawals() const;
  // Outputs opened from now on schedule with this lead (SchedulingLeadUs); 0: they do not.
  void SetSchedulingLead(int64_t us);
  // Every output, open or opened later, reports itself lost (its server went away).
  void LoseOutputs(bool lost);
  // The outputs of `device` open now report themselves lost; one opened later does not.
  void LoseOutput(int device);
  // Devices that refuse to open from now on.
  void RefuseOutput(int device);
  void RefuseInput(int device);
  // Called with each message right before it is logged, on the sending thread.
  void SetSendHook(std::function<void(uint32_t)> hook);

  struct State;

private:
  std::shared_ptr<State> state;
  int outputCount;
  int inputCount;
};
