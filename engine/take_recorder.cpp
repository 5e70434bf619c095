#include "engine/take_recorder.h"

#include <cstdio>

#include "engine/midi_message.h"
#include "engine/platform/midi_port.h"
#include "model/song.h"

namespace {

CSequence* FindTakeSequence(CSong& song, int channel) {
  for (CSequence* s = song.GetLists()->sequenceHead; s; s = s->next)
    if (s->track == channel && s->takeFlag != 0) return s;
  return nullptr;
}

// The sequence this take records channel `channel` into: the one it began, or a new one that
// starts at `tick` (then `created` is set). Null when the song refused a new one.
CSequence* FindOrMakeTakeSequence(CSong& song, int channel, int32_t tick, bool& created) {
  if (CSequence* sequence = FindTakeSequence(song, channel)) return sequence;
  SequenceHeader header;
  header.track = channel;
  header.startTick = header.endTick = tick;
  header.selected = 0;
  header.takeFlag = 1;
  std::snprintf(header.name, sizeof header.name, "MIDI %i", channel + 1);
  CSequence* sequence = song.AddSequence(header);
  if (sequence) created = true;
  return sequence;
}

// The last note of the sequence with this key that still waits for its note-off.
CObjectEventNote* FindOpenNote(CSequence& sequence, int key) {
  for (CObjectEvent* e = sequence.lastEvent; e; e = e->prev) {
    if (e->GetStatus() != kStatusNote) continue;
    auto* note = static_cast<CObjectEventNote*>(e);
    if (note->note == key && note->open != 0u) return note;
  }
  return nullptr;
}

// The end of a note whose note-off came after the loop jumped back (its tick lies before the
// note's start): the note was held to the loop's end. Otherwise the shortest note.
int32_t EndOfNoteHeldOverTheJump(const CSong& song, const CObjectEventNote& note, int32_t offTick) {
  const int32_t loopStart = song.GetLocatorStart(), loopEnd = song.GetLocatorEnd();
  if (song.GetTransportOption() != 0 && loopStart < loopEnd && offTick >= loopStart && note.tick < loopEnd)
    return loopEnd;
  return note.tick + 1;
}

void RaiseEnd(CSequence& sequence, int32_t tick) {
  if (sequence.endTick < tick) sequence.endTick = tick;
}

// A new event of the sequence at `tick`, added by `add` once the sequence's end reaches the
// tick; null when the song refused it.
template <class Event>
Event* NewEvent(CSong& song, CSequence& sequence, int32_t tick, Event* (CSong::*add)(CSequence*)) {
  RaiseEnd(sequence, tick);
  Event* event = (song.*add)(&sequence);
  if (event) event->tick = tick;
  return event;
}

// A note struck at `start` (on the grid), open until its note-off; until then it lasts the
// shortest length a take gives.
bool AppendNoteOn(CSong& song, CSequence& sequence, int32_t start, int key, int velocity) {
  const int32_t end = start + song.GetTicksPerQuarter() / 24;
  RaiseEnd(sequence, end);
  if (sequence.startTick > start) sequence.startTick = start;
  CObjectEventNote* note = song.AddNote(&sequence);
  if (!note) return false;
  note->tick = start;
  note->endTick = end;
  note->note = key;
  note->velocity = velocity;
  note->open = 1;
  return true;
}

// A note-off (or a note-on of velocity 0) ends the last open note of its key, if any; a note-off
// keeps its release velocity.
void EndOpenNote(const CSong& song, CSequence& sequence, int32_t tick, int key, int release) {
  CObjectEventNote* note = FindOpenNote(sequence, key);
  if (!note) return;
  note->endTick = tick > note->tick   ? tick
                  : tick < note->tick ? EndOfNoteHeldOverTheJump(song, *note, tick)
                                      : note->tick + 1;
  RaiseEnd(sequence, note->endTick);
  note->open = 0;
  note->releaseVelocity = static_cast<uint8_t>(release);
}

bool AppendKeyPressure(CSong& song, CSequence& sequence, int32_t tick, int key, int pressure) {
  CObjectEventKeyAfterTouch* e = NewEvent(song, sequence, tick, &CSong::AddKeyPressure);
  if (!e) return false;
  e->note = key;
  e->pressure = pressure;
  e->mark = 0;
  return true;
}

bool AppendControlChange(CSong& song, CSequence& sequence, int32_t tick, int controller, int value) {
  CObjectEventControlChange* e = NewEvent(song, sequence, tick, &CSong::AddControlChange);
  if (!e) return false;
  e->controller = controller;
  e->value = value;
  song.IndexControllerEvent(e, sequence.track);
  return true;
}

// A program at tick 0 is the track's program too.
bool AppendProgramChange(CSong& song, CSequence& sequence, int32_t tick, int program) {
  CObjectEventProgramChange* e = NewEvent(song, sequence, tick, &CSong::AddProgramChange);
  if (!e) return false;
  e->program = program;
  if (tick == 0) song.SetTrackProgram(sequence.track, 0, program);
  song.IndexControllerEvent(e, sequence.track);
  return true;
}

bool AppendChannelPressure(CSong& song, CSequence& sequence, int32_t tick, int pressure) {
  CObjectEventChannelPressure* e = NewEvent(song, sequence, tick, &CSong::AddChannelPressure);
  if (!e) return false;
  e->pressure = pressure;
  return true;
}

bool AppendPitchBend(CSong& song, CSequence& sequence, int32_t tick, int lsb, int msb) {
  CObjectEventPitchBend* e = NewEvent(song, sequence, tick, &CSong::AddPitchBend);
  if (!e) return false;
  e->lsb = lsb;
  e->msb = msb;
  e->mark = 0;
  return true;
}

// One recorded channel message into its take sequence; false when the song refused the event.
bool AppendRecorded(CSong& song, CSequence& sequence, const RecordedMessage& r, int division) {
  const uint32_t m = r.message;
  const int d1 = static_cast<int>(MessageData1(m));
  const int d2 = static_cast<int>(MessageData2(m));
  switch (MessageKind(m)) {
    case kStatusNote:
      if (d2 > 0)
        return AppendNoteOn(song, sequence, QuantizeTick(&song, TickPosition(r.tick), division).value(), d1, d2);
      EndOpenNote(song, sequence, r.tick, d1, 0);
      return true;
    case kStatusNoteOff: EndOpenNote(song, sequence, r.tick, d1, d2); return true;
    case kStatusKeyPressure: return AppendKeyPressure(song, sequence, r.tick, d1, d2);
    case kStatusControlChange: return AppendControlChange(song, sequence, r.tick, d1, d2);
    case kStatusProgramChange: return AppendProgramChange(song, sequence, r.tick, d1);
    case kStatusChannelPressure: return AppendChannelPressure(song, sequence, r.tick, d1);
    case kStatusPitchBend: return AppendPitchBend(song, sequence, r.tick, d1, d2);
    default: return true;
  }
}

}  // namespace

TickPosition QuantizeTick(const CSong* song, TickPosition at, int division) {
  if (division < 0 || division > 6 || !song) return at;
  const int32_t tick = at.value();
  int32_t step = song->GetTicksPerQuarter() * 4 / (1 << division);
  if (step <= 0) return at;
  int32_t result = step * (tick / step);
  if (tick % step > step / 2) result += step;
  return TickPosition(result);
}

void TakeRecorder::Open(CSong& song, int metronomeOn) {
  buffer.Open();
  savedMetronomeOn = song.GetMetronomeOn();
  song.SetMetronomeOn(metronomeOn);
}

void TakeRecorder::Close(CSong* song) {
  buffer.Close();
  if (song) song->SetMetronomeOn(savedMetronomeOn);
}

void TakeRecorder::Free() { buffer.Free(); }

TickPosition TakeRecorder::TickOf(Microseconds time, TickPosition positionTick) const {
  // The input's own time places the message on the song's clock, finer than the position
  // tick, through the loop pass and the tempo in force at that time.
  if (time != kUnknownTime) {
    const TickPosition at = clock.TickAt(time);
    if (at >= TickPosition(0)) return at;
  }
  return positionTick;
}

int TakeRecorder::Convert(CSong& song, int division, bool onTimerThread) const {
  const RecordedMessage* entries = buffer.Entries();
  const int32_t count = buffer.Count();
  if (!entries) return 0;
  // The whole take is one step of the song's history.
  EditHistory& history = song.history;
  history.BeginStep(song, "Enregistrement");
  for (const CSequence* s = song.GetLists()->sequenceHead; s; s = s->next) {
    if (s->takeFlag != 0) history.TouchSequence(s);
  }
  int result = 1;
  bool created = false;
  for (int32_t i = 0; i < count && result != 0; ++i) {
    const RecordedMessage& r = entries[i];
    if (IsSystemMessage(r.message)) continue;  // makes no event, so it must not make a sequence either
    CSequence* sequence = FindOrMakeTakeSequence(song, static_cast<int>(MessageChannel(r.message)), r.tick, created);
    if (!sequence || !AppendRecorded(song, *sequence, r, division)) result = 0;
  }
  // Cleared on every path: a flag left behind would pull the next take into these sequences.
  for (CSequence* s = song.GetLists()->sequenceHead; s; s = s->next) s->takeFlag = 0;
  // A take added sequences: the song is modified. The song's observer updates menus; it must
  // not be called from the timer thread.
  if (created) {
    if (onTimerThread) song.GetLists()->modified = 1;
    else song.SetModified(1);
  }
  history.EndStep(song);
  return result;
}
