#pragma once
#include <cstdint>

#include "model/time_units.h"

// Where an engine part sends what it plays: the engine's open output, under its output lock.
class OutputSink {
public:
  // One short message, sent now.
  virtual void Send(uint32_t message) = 0;
  // One short message due at `due` on the timer service's microsecond clock.
  virtual void SendAt(uint32_t message, Microseconds due) = 0;

protected:
  ~OutputSink() = default;
};
