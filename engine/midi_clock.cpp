// MIDI clock out: 24 pulses per quarter note while playing, with start, stop, continue and the
// song position, so another device follows the song's tempo and jumps.
#include <algorithm>
#include <cmath>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "model/song.h"

namespace {

constexpr int kPulsesPerQuarter = 24;

// The first pulse at or after the tick.
int64_t FirstPulseAt(int32_t tick, int32_t quarter) {
  if (quarter <= 0 || tick <= 0) return 0;
  return (static_cast<int64_t>(tick) * kPulsesPerQuarter + quarter - 1) / quarter;
}

}  // namespace

void CMidiEngine::PrepareClock(int32_t startTick, int64_t startUs) {
  clockOn = transportOptions.midiClockOut != 0 && tempoMap.TicksPerQuarter() > 0 ? 1 : 0;
  clockStarted = 0;
  clockStartPending = clockOn;
  clockStartTick = startTick;
  clockResumes = startTick > 0 ? 1 : 0;
  clockStartUs = startUs;
  clockNextPulse = FirstPulseAt(startTick, tempoMap.TicksPerQuarter());
}

void CMidiEngine::ClockStep(int64_t untilUs, int64_t songToClock) {
  if (clockOn == 0) return;
  if (clockStartPending != 0) {
    if (clockStartUs > untilUs) return;  // a count-in still runs
    const int64_t due = clockStartUs + songToClock;
    if (clockResumes == 0) {
      SendOutAt(PackMessage(kStatusStart, 0), due);
    } else {
      // The song position counts sixteenth notes (6 pulses) and holds 14 bits.
      const int64_t sixteenths = std::min<int64_t>(clockNextPulse / 6, 0x3FFF);
      SendOutAt(PackMessage(kStatusSongPosition, static_cast<uint32_t>(sixteenths & 0x7F),
                            static_cast<uint32_t>(sixteenths >> 7)),
                due);
      SendOutAt(PackMessage(kStatusContinue, 0), due);
    }
    clockStartPending = 0;
    clockStarted = 1;
  }
  const double ticksPerPulse = static_cast<double>(liveMap->TicksPerQuarter()) / kPulsesPerQuarter;
  // Bounded, so a clock that jumped far ahead cannot hold the timer thread.
  for (int sent = 0; sent < 4096; ++sent) {
    const int64_t pulseUs = liveMap->FractionalTickToUs(static_cast<double>(clockNextPulse) * ticksPerPulse);
    if (pulseUs > untilUs) break;
    SendOutAt(PackMessage(kStatusClock, 0), pulseUs + songToClock);
    ++clockNextPulse;
  }
}

void CMidiEngine::ClockJump(int32_t tick, int64_t dueUs) {
  if (clockOn == 0) return;
  if (clockStarted != 0) SendOutAt(PackMessage(kStatusStop, 0), dueUs);
  clockNextPulse = FirstPulseAt(tick, liveMap->TicksPerQuarter());
  clockStartTick = tick;
  clockResumes = 1;  // after a jump always a song position and continue
  clockStartUs = liveMap->TickToUs(tick);
  clockStartPending = 1;
  clockStarted = 0;
}

void CMidiEngine::StopClock() {
  if ((clockOn != 0) && (clockStarted != 0)) SendOut(PackMessage(kStatusStop, 0));
  clockOn = 0;
  clockStarted = 0;
  clockStartPending = 0;
}
