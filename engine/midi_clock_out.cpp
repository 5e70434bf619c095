/*
 * Sends clock pulses for one run at a time, each computed from its number, so rounding does not
 * add up. Prepare or Jump sets a pending start and the next pulse; Step sends that start once its
 * time is reached, then the pulses due. Stop ends the run, and Step and Jump then do nothing until
 * Prepare.
 */
#include "engine/midi_clock_out.h"

#include <algorithm>

#include "engine/midi_message.h"
#include "engine/output_sink.h"
#include "model/tempo_map.h"

namespace {

constexpr int kPulsesPerQuarter = 24;

// The first pulse at or after the tick.
int64_t FirstPulseAt(int32_t tick, int32_t quarter) {
  if (quarter <= 0 || tick <= 0) return 0;
  // Rounds up: at 480 ticks per quarter, tick 30 gives (720 + 479) / 480 = 2, the pulse at tick
  // 40, since pulse 1 at tick 20 has passed.
  return (static_cast<int64_t>(tick) * kPulsesPerQuarter + quarter - 1) / quarter;
}

}  // namespace

void MidiClockOut::Prepare(bool wanted, const TempoMap& map, TickPosition tick, Microseconds time) {
  on = wanted && map.TicksPerQuarter() > 0;
  started = false;
  startPending = on;
  startTick = tick;
  resumes = tick > TickPosition(0);
  startTime = time;
  nextPulse = FirstPulseAt(tick.value(), map.TicksPerQuarter());
}

void MidiClockOut::Step(OutputSink& out, const TempoMap& map, Microseconds until, Microseconds songToClock) {
  if (!on) return;
  if (startPending) {
    if (startTime > until) return;  // a count-in still runs
    const Microseconds due = startTime + songToClock;
    if (!resumes) {
      out.SendAt(PackMessage(kStatusStart, 0), due);
    } else {
      // The song position counts sixteenth notes (6 pulses) and holds 14 bits.
      const int64_t sixteenths = std::min<int64_t>(nextPulse / 6, 0x3FFF);
      // Low seven bits first: position 200 goes out as 72 and 1.
      out.SendAt(PackMessage(kStatusSongPosition, static_cast<uint32_t>(sixteenths & 0x7F),
                             static_cast<uint32_t>(sixteenths >> 7)),
                 due);
      out.SendAt(PackMessage(kStatusContinue, 0), due);
    }
    startPending = false;
    started = true;
  }
  // Kept as a fraction, since a resolution need not divide by 24: 100 ticks per quarter give about
  // 4.17 per pulse.
  const double ticksPerPulse = static_cast<double>(map.TicksPerQuarter()) / kPulsesPerQuarter;
  // Bounded, so a clock that jumped far ahead cannot hold the timer thread.
  for (int sent = 0; sent < 4096; ++sent) {
    const Microseconds pulse = map.FractionalTickToUs(static_cast<double>(nextPulse) * ticksPerPulse);
    if (pulse > until) break;
    out.SendAt(PackMessage(kStatusClock, 0), pulse + songToClock);
    ++nextPulse;
  }
}

void MidiClockOut::Jump(OutputSink& out, const TempoMap& map, TickPosition tick, Microseconds due) {
  if (!on) return;
  // A second jump before the restart went out sends no second stop.
  if (started) out.SendAt(PackMessage(kStatusStop, 0), due);
  nextPulse = FirstPulseAt(tick.value(), map.TicksPerQuarter());
  startTick = tick;
  resumes = true;  // after a jump always a song position and continue
  startTime = map.TickToUs(tick);
  startPending = true;
  started = false;
}

void MidiClockOut::Retime(const TempoMap& map) { startTime = map.FractionalTickToUs(startTick.value()); }

void MidiClockOut::Stop(OutputSink& out) {
  // Sent without a due time, unlike the messages of Step and Jump; a start still pending is
  // dropped without a stop.
  if (on && started) out.Send(PackMessage(kStatusStop, 0));
  on = false;
  started = false;
  startPending = false;
}
