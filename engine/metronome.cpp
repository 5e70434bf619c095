// The metronome click, sent by the playback tick when the position tick found a beat or bar.
#include <algorithm>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "model/song.h"

void CMidiEngine::ClickStep(int64_t songToClock) {
  if (clickOffPending.load() != 0) {
    SendOut(clickOffMessage.load());
    clickOffPending = 0;
  }
  if (song->GetMetronomeOn() == 0) return;
  const MetronomeSettings& m = song->metronome;
  int beat = beatEvent.load();
  int channel, note, velocity;
  if (beat == 2 && (m.barClickOn != 0)) {
    channel = m.barChannel;
    note = m.barNote;
    velocity = m.barVelocity;
  } else if (beat == 1 && (m.beatClickOn != 0)) {
    channel = m.beatChannel;
    note = m.beatNote;
    velocity = m.beatVelocity;
  } else {
    return;
  }
  uint32_t status = kStatusNote + (static_cast<uint32_t>(channel) & 0x0F);
  beatEvent = 0;
  if (lookAheadUs > 0) {
    // A port that schedules gets the click on its beat's exact time, like a note on that beat,
    // and its end one tick later.
    clickMessage = PackMessage(status, note, velocity);
    clickDueUs = liveMap->TickToUs(TickPosition(beatTick.load())).count() + songToClock;
    clickOffDueUs = clickDueUs + static_cast<int64_t>(std::max<uint32_t>(timerPeriod, tickInterval.load())) * 1000;
    SendOutAt(clickMessage, clickDueUs);
    SendOutAt(PackMessage(status, note, 0), clickOffDueUs);
    return;
  }
  SendOut(PackMessage(status, note, velocity));
  clickOffMessage = PackMessage(status, note, 0);
  clickOffPending = 1;
}
