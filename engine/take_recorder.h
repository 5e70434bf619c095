#pragma once
// The take being recorded: the input's channel messages in arrival order, each at the tick of
// its own time through the input clock, and their turning into sequences once the take ended.
// The input thread appends while the interface or timer thread opens and closes the take; the
// buffer and the clock each keep their own short lock.
#include <cstdint>

#include "engine/input_clock.h"
#include "engine/record_buffer.h"
#include "model/time_units.h"

class CSong;

class TakeRecorder {
public:
  // A take starts: the buffer is emptied and accepts messages, and the song's metronome follows
  // the recording setting (`metronomeOn`) until Close.
  void Open(CSong& song, int metronomeOn);
  // Nothing more is accepted; what was recorded stays until Free. The song, if any, gets its
  // metronome back as it was before Open.
  void Close(CSong* song);
  void Free();

  // Where a take stands at each clock time (the timer thread tells it, the input thread asks).
  InputClock& Clock() { return clock; }
  // The tick of a message that arrived at `time` (kUnknownTime: positionTick, the position the
  // timer thread last published). Input thread.
  TickPosition TickOf(Microseconds time, TickPosition positionTick) const;
  // Stores a message at `tick` while open; 0 when refused. Input thread.
  bool Append(TickPosition tick, uint32_t message) { return buffer.Append(tick.value(), message); }

  // Turns the take into new sequences, one per channel used, as one step of the song's history;
  // notes start on the grid of `division` (see QuantizeTick). A new sequence marks the song
  // modified, only through the flag when on the timer thread (the observer must not run there).
  // 1 on success, 0 when nothing was recorded or the song refused a sequence or event.
  int Convert(CSong& song, int division, bool onTimerThread) const;

private:
  RecordBuffer buffer;
  InputClock clock;  // the tick of an input message's own time, for the take
  int32_t savedMetronomeOn = 0;
};

// Rounds a tick to the grid of a whole note / 2^division of the song (0-6; other values, or no
// song: unchanged).
TickPosition QuantizeTick(const CSong* song, TickPosition tick, int division);
