// Turning a take into sequences.
#include <cstdio>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "model/song.h"

namespace {

// Only a sequence with takeFlag set belongs to the running take, so unflagged sequences on the
// same channel are passed over. Null tells ConvertRecording to make one.
CSequence* FindTakeSequence(CSong* song, int channel) {
  for (CSequence* s = song->GetLists()->sequenceHead; s; s = s->next)
    if (s->track == channel && (s->takeFlag != 0)) return s;
  return nullptr;
}

// The last note of the sequence with this key that still waits for its note-off.
CObjectEventNote* FindOpenNote(CSequence* sequence, int key) {
  for (CObjectEvent* e = sequence->lastEvent; e; e = e->prev) {
    if (e->GetStatus() != kStatusNote) continue;
    auto* note = static_cast<CObjectEventNote*>(e);
    if (note->note == key && (note->open != 0u)) return note;
  }
  return nullptr;
}

// The end of a note whose note-off came after the loop jumped back (its tick lies before the
// note's start): the note was held to the loop's end. Otherwise the shortest note.
int32_t EndOfNoteHeldOverTheJump(const CSong* song, const CObjectEventNote* note, int32_t offTick) {
  // With a loop from 0 to 1920, a note at 1900 released at tick 40 ends at 1920, since 40 >= 0 and
  // 1900 < 1920. With the loop off it would end at 1901.
  const int32_t loopStart = song->GetLocatorStart(), loopEnd = song->GetLocatorEnd();
  if ((song->GetTransportOption() != 0) && loopStart < loopEnd && offTick >= loopStart && note->tick < loopEnd)
    return loopEnd;
  return note->tick + 1;
}

void RaiseEnd(CSequence* sequence, int32_t tick) {
  if (sequence->endTick < tick) sequence->endTick = tick;
}

}  // namespace

void CMidiEngine::MarkTakeModified() {
  // The song's observer updates menus; it must not be called from the timer thread.
  if (InTimerCallback()) song->GetLists()->modified = 1;
  else song->SetModified(1);
}

// Rounds to the nearest grid line, with an exact half going down. At 96 ticks per quarter,
// division 4 gives a step of 96 * 4 / 16 = 24: tick 37 leaves 13, more than 12, and becomes 48,
// while tick 36 leaves 12 and becomes 24.
int32_t CMidiEngine::QuantizeTick(int32_t tick, int division) const {
  if (division < 0 || division > 6 || !song) return tick;
  int32_t step = song->GetTicksPerQuarter() * 4 / (1 << division);
  // The integer division reaches 0 for a coarse resolution (8 ticks per quarter at division 6 is
  // 32 / 64), and the step is a divisor below.
  if (step <= 0) return tick;
  int32_t result = step * (tick / step);
  if (tick % step > step / 2) result += step;
  return result;
}

// Replays the closed buffer message by message into the flagged sequence of its channel. The
// buffer must stay closed meanwhile, because the entries are read without its lock. If the song
// refuses an object the loop stops, but what was already added stays and the result is false.
bool CMidiEngine::ConvertRecording(int division) {
  const RecordedMessage* entries = recordBuffer.Entries();
  int32_t count = recordBuffer.Count();
  if (!entries || !song) return false;
  // The whole take is one step of the song's history.
  EditHistory& history = song->history;
  history.BeginStep(*song, "Enregistrement");
  // Sequences flagged before the loop can receive events below, so the history is told of them
  // first.
  for (const CSequence* s = song->GetLists()->sequenceHead; s; s = s->next) {
    if (s->takeFlag != 0) history.TouchSequence(s);
  }
  bool result = true;
  bool created = false;
  int32_t quarter = song->GetTicksPerQuarter();
  for (int32_t i = 0; i < count && result; ++i) {
    const RecordedMessage& r = entries[i];
    uint32_t m = r.message;
    if (IsSystemMessage(m)) continue;  // makes no event, so it must not make a sequence either
    int channel = static_cast<int>(MessageChannel(m));
    CSequence* sequence = FindTakeSequence(song, channel);
    if (!sequence) {
      SequenceHeader header;
      header.track = channel;
      // A new sequence starts with no length at its first message; RaiseEnd and the note-on case
      // widen it as events arrive.
      header.startTick = header.endTick = r.tick;
      header.selected = 0;
      header.takeFlag = 1;
      std::snprintf(header.name, sizeof header.name, "MIDI %i", channel + 1);
      sequence = song->AddSequence(header);
      if (!sequence) {
        result = false;
        break;
      }
      created = true;
    }
    uint32_t kind = MessageKind(m);
    int d1 = static_cast<int>(MessageData1(m));
    int d2 = static_cast<int>(MessageData2(m));
    switch (kind) {
      case kStatusNote:
        if (d2 > 0) {
          int32_t start = QuantizeTick(r.tick, division);
          // A provisional length, 4 ticks at 96 per quarter, which the note keeps if no note-off
          // ever arrives.
          int32_t end = start + quarter / 24;
          RaiseEnd(sequence, end);
          // Rounding can put the note before the tick that opened the sequence: a message at 30 on
          // a grid of 24 starts at 24, so the sequence's start moves back too.
          if (sequence->startTick > start) sequence->startTick = start;
          CObjectEventNote* note = song->AddNote(sequence);
          if (!note) {
            result = false;
            // This leaves only the switch; the loop then ends because its condition tests result.
            break;
          }
          note->tick = start;
          note->endTick = end;
          note->note = d1;
          note->velocity = d2;
          note->open = 1;
          break;
        }
        // In MIDI a note-on with velocity 0 is a note-off, so it shares the code below.
        [[fallthrough]];
      case kStatusNoteOff: {
        CObjectEventNote* note = FindOpenNote(sequence, d1);
        // A release without an open note, such as for a key struck before the take began, is
        // ignored.
        if (!note) break;
        // The release tick is used unrounded. Each branch gives an end later than the note's
        // start, so no note has zero or negative length; a release on the start tick itself gives
        // one tick.
        note->endTick = r.tick > note->tick ? r.tick
                        : r.tick < note->tick ? EndOfNoteHeldOverTheJump(song, note, r.tick)
                                              : note->tick + 1;
        RaiseEnd(sequence, note->endTick);
        note->open = 0;
        break;
      }
      case kStatusKeyPressure: {
        RaiseEnd(sequence, r.tick);
        CObjectEventKeyAfterTouch* e = song->AddKeyPressure(sequence);
        if (!e) { result = false; break; }
        e->tick = r.tick;
        e->note = d1;
        e->pressure = d2;
        e->mark = 0;
        break;
      }
      case kStatusControlChange: {
        RaiseEnd(sequence, r.tick);
        CObjectEventControlChange* e = song->AddControlChange(sequence);
        if (!e) { result = false; break; }
        e->tick = r.tick;
        e->controller = d1;
        e->value = d2;
        song->IndexControllerEvent(e, sequence->track);
        break;
      }
      case kStatusProgramChange: {
        RaiseEnd(sequence, r.tick);
        CObjectEventProgramChange* e = song->AddProgramChange(sequence);
        if (!e) { result = false; break; }
        e->tick = r.tick;
        e->program = d1;
        // Only a change at exactly tick 0 also sets the track's program; later ones exist just as
        // events.
        if (r.tick == 0) song->SetTrackProgram(sequence->track, 0, d1);
        song->IndexControllerEvent(e, sequence->track);
        break;
      }
      case kStatusChannelPressure: {
        RaiseEnd(sequence, r.tick);
        CObjectEventChannelPressure* e = song->AddChannelPressure(sequence);
        if (!e) { result = false; break; }
        e->tick = r.tick;
        e->pressure = d1;
        break;
      }
      case kStatusPitchBend: {
        RaiseEnd(sequence, r.tick);
        CObjectEventPitchBend* e = song->AddPitchBend(sequence);
        if (!e) { result = false; break; }
        e->tick = r.tick;
        e->lsb = d1;
        e->msb = d2;
        e->mark = 0;
        break;
      }
      default: break;
    }
  }
  // Cleared on every path: a flag left behind would pull the next take into these sequences.
  for (CSequence* s = song->GetLists()->sequenceHead; s; s = s->next) s->takeFlag = 0;
  if (created) MarkTakeModified();
  // Failures leave the loop rather than the method, so the step begun above is closed on those
  // paths as well.
  history.EndStep(*song);
  return result;
}
