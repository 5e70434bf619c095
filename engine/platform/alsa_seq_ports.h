#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/midi_port.h"

// MIDI through the ALSA sequencer with a queue of our own. The output schedules every message on
// the queue with the real time it is due at, so the kernel delivers it on time; a withdrawal
// removes what the queue still holds from a time on. The input port is stamped by the same
// queue, so each event reaches the callback with the time it arrived. Without the sequencer
// device (/dev/snd/seq) nothing is listed and nothing opens.

// 1 when the ALSA sequencer can be opened.
bool AlsaSequencerPresent();
// Names ("client:port client-number:port-number") of the ports we can send to (destinations) or
// receive from, our own client's and the system's announce ports left out.
std::vector<std::string> ListAlsaMidiPorts(bool destinations);
std::unique_ptr<MidiOutPort> OpenAlsaMidiOutput(const std::string& clientName, const std::string& portName,
                                                const std::string& target);
std::unique_ptr<MidiInPort> OpenAlsaMidiInput(const std::string& clientName, const std::string& portName,
                                              const std::string& source, MidiInputCallback callback);
