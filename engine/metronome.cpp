// The metronome click, sent by the playback tick when the position tick found a beat or bar.
#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "model/song.h"

void CMidiEngine::ClickStep() {
  if (clickOffPending.load()) {
    SendOut(clickOffMessage.load());
    clickOffPending = 0;
  }
  if (!song->GetMetronomeOn()) return;
  const MetronomeSettings& m = song->metronome;
  int beat = beatEvent.load();
  int channel, note, velocity;
  if (beat == 2 && m.barClickOn) {
    channel = m.barChannel;
    note = m.barNote;
    velocity = m.barVelocity;
  } else if (beat == 1 && m.beatClickOn) {
    channel = m.beatChannel;
    note = m.beatNote;
    velocity = m.beatVelocity;
  } else {
    return;
  }
  uint32_t status = 0x90 + (static_cast<uint32_t>(channel) & 0x0F);
  SendOut(PackMessage(status, note, velocity));
  clickOffMessage = PackMessage(status, note, 0);
  beatEvent = 0;
  clickOffPending = 1;
}
