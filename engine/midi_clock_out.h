#pragma once
// MIDI clock out: 24 pulses per quarter note while playing, with start, stop, continue and the
// song position, so another device follows the song's tempo and jumps. Timer thread only (and
// Play and Stop before and after the timers run).
#include <cstdint>

class OutputSink;
class TempoMap;

class MidiClockOut {
public:
  // A run from startTick, whose song time is startUs: on when `wanted` and the map has a
  // resolution. The start (or, past tick 0, song position and continue) waits for startUs.
  void Prepare(bool wanted, const TempoMap& map, int32_t startTick, int64_t startUs);
  // Start or continue, then the pulses due by untilUs, each at its time + songToClock.
  void Step(OutputSink& out, const TempoMap& map, int64_t untilUs, int64_t songToClock);
  // After a jump to `tick` at dueUs: stop, song position, continue.
  void Jump(OutputSink& out, const TempoMap& map, int32_t tick, int64_t dueUs);
  // A new tempo map took over: the start still to send moves with it.
  void Retime(const TempoMap& map);
  // Stop, if the clock was started; off until the next Prepare.
  void Stop(OutputSink& out);

private:
  bool on = false;       // this run sends the clock
  bool started = false;  // a start or continue went out since the last stop
  // The start still to send, at startUs for startTick: song position and continue rather than
  // start when resuming. Then the next pulse, 24 per quarter note from tick 0.
  bool startPending = false;
  bool resumes = false;
  int32_t startTick = 0;
  int64_t startUs = 0;
  int64_t nextPulse = 0;
};
