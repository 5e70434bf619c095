#pragma once
// MIDI clock out: 24 pulses per quarter note while playing, with start, stop, continue and the
// song position, so another device follows the song's tempo and jumps. Timer thread only (and
// Play and Stop before and after the timers run).
#include <cstdint>

#include "model/time_units.h"

class OutputSink;
class TempoMap;

class MidiClockOut {
public:
  // A run from startTick, whose song time is startTime: on when `wanted` and the map has a
  // resolution. The start (or, past tick 0, song position and continue) waits for startTime.
  void Prepare(bool wanted, const TempoMap& map, TickPosition startTick, Microseconds startTime);
  // Start or continue, then the pulses due by `until` (song time), each at its time + songToClock.
  void Step(OutputSink& out, const TempoMap& map, Microseconds until, Microseconds songToClock);
  // After a jump to `tick` at `due` (clock time): stop, song position, continue.
  void Jump(OutputSink& out, const TempoMap& map, TickPosition tick, Microseconds due);
  // A new tempo map took over: the start still to send moves with it.
  void Retime(const TempoMap& map);
  // Stop, if the clock was started; off until the next Prepare.
  void Stop(OutputSink& out);

private:
  bool on = false;       // this run sends the clock
  bool started = false;  // a start or continue went out since the last stop
  // The start still to send, at startTime for startTick: song position and continue rather than
  // start when resuming. Then the next pulse, 24 per quarter note from tick 0.
  bool startPending = false;
  bool resumes = false;
  TickPosition startTick;
  Microseconds startTime{0};
  int64_t nextPulse = 0;
};
