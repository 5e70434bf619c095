#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/midi_port.h"

// MIDI through the JACK client library. The output queues every message with its due time and
// writes it, in its process callback, at the frame where that time falls; the input hands each
// event to the callback with the time of its frame. Sends never wait for the server: when it is
// gone (or stalls) the queue fills and further messages are dropped and counted, and the port
// reports itself lost once the server said it shut down. Nothing here ever starts a server.

// 1 when a JACK server answers (asked quietly, without starting one).
bool JackServerRunning();
// Full names ("client:port") of the JACK MIDI ports we can send to (destinations) or receive
// from (sources), our own client's ports left out.
std::vector<std::string> ListJackMidiPorts(bool destinations);
// A client named `clientName` with one port, `portName`, connected to `target`. Null when the
// server or the target is not there.
std::unique_ptr<MidiOutPort> OpenJackMidiOutput(const std::string& clientName, const std::string& portName,
                                                const std::string& target);
// What the JACK outputs of this process met in their process callbacks since it started, for
// benchmarks. Cycles: those run; those not called for (the frame time moved on by more than one
// period between two calls); repeated ones (a call made after the next cycle had begun reads that
// cycle's frame time, and the following call reads it again); shifted ones (no frame missed, but
// the server, having run late, moved the time of its frames on). Note-ons that left after their
// due cycle: because the server's time skipped past them (missed or shifted cycle), or because
// they were handed over only once the call that should have sent them had run (the sender was
// late, not the port).
struct JackOutputCounts {
  uint64_t cycles = 0;
  uint64_t missedCycles = 0;
  uint64_t repeatedCycles = 0;
  uint64_t shiftedCycles = 0;
  uint64_t lateForServer = 0;
  uint64_t handedOverLate = 0;
};
JackOutputCounts JackOutputTotals();

std::unique_ptr<MidiInPort> OpenJackMidiInput(const std::string& clientName, const std::string& portName,
                                              const std::string& source, MidiInputCallback callback);
