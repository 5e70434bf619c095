/*
 * Turns typed positions, lengths and pitches into numbers, and applies edits to the events of one
 * sequence. The parsers answer -1 for text they refuse. The edits of an existing event check that
 * it is in the sequence's list and that the new value is in range before writing, so a refusal
 * leaves it untouched. Moves, value changes, new lengths and insertions then finish in one shared
 * step that updates the controller index, the song's end and the modified flag; deletion only sets
 * the flag.
 */
#include "model/event_edits.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "model/events.h"
#include "model/sequence.h"
#include "model/song.h"

namespace {

bool InData(int value) { return value >= 0 && value <= 127; }

// A whole non-negative number filling the text; -1 otherwise.
long WholeNumber(const char* text) {
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Refuses text without digits and text with anything after them, such as "12x". The upper bound
  // lets callers narrow the result to int without loss.
  if (end == text || *end != '\0' || value < 0 || value > INT32_MAX) return -1;
  return value;
}

// Call it after the new tick and values are written, because it reads them from the event.
void Changed(CSong& song, const CSequence* sequence, CObjectEvent* event) {
  const int status = event->GetStatus();
  if (status == kStatusControlChange || status == kStatusProgramChange)
    song.IndexControllerEvent(event, sequence->track);
  // A note counts up to its end tick, other events up to their own tick. The song's end only grows
  // here; moving an event earlier does not pull it back.
  int64_t end = event->tick;
  if (status == kStatusNote) end = static_cast<CObjectEventNote*>(event)->endTick;
  if (end > song.GetSongEnd()) song.SetSongEnd(static_cast<int>(end));
  song.SetModified();
}

}  // namespace

// With 480 ticks per quarter and 4/4 throughout, "3.2.120" walks two bars to 3840, then adds one
// beat of 480 and 120 ticks, giving 4440.
int ParsePositionText(const CSong& song, const char* text) {
  if (text == nullptr) return -1;
  while (*text == ' ') ++text;
  if (std::strchr(text, '.') == nullptr) {
    const long tick = WholeNumber(text);
    return static_cast<int>(tick);
  }
  int bar = 0, beat = 0, sub = 0;
  char rest = 0;
  // The trailing %c catches leftover text: "3.2.120x" fills four fields and is refused, as is a
  // text with fewer than three.
  if (std::sscanf(text, "%d.%d.%d%c", &bar, &beat, &sub, &rest) != 3 || bar < 1 || beat < 1 || sub < 0) return -1;
  int64_t tick = 0;
  // Goes bar by bar from tick 0 because bar lengths can differ where the time signature changes.
  for (int b = 1; b < bar; ++b) {
    tick = song.NextBarTick(static_cast<int>(tick));
    if (tick >= INT32_MAX) return -1;
  }
  uint8_t signature[4] = {4, 2, 24, 8};
  song.GetTimeSignatureAt(static_cast<int>(tick), signature);
  // The signature's second byte is a power of two: at 480 ticks per quarter a whole note is 1920,
  // so 2 gives beats of 480 and 3 gives beats of 240. The mask keeps the shift between 0 and 7.
  const int64_t beatLength = (static_cast<int64_t>(song.GetTicksPerQuarter()) * 4) >> (signature[1] & 7);
  // The beat and the tick must fall within the bar, as the editors show them.
  if (beat > signature[0] || beatLength <= 0 || sub >= beatLength) return -1;
  tick += (beat - 1) * beatLength + sub;
  return tick <= INT32_MAX ? static_cast<int>(tick) : -1;
}

int ParseLengthText(const CSong& song, const char* text) {
  if (text == nullptr) return -1;
  while (*text == ' ') ++text;
  if (std::strchr(text, '.') == nullptr) return static_cast<int>(WholeNumber(text));
  int quarters = 0, ticks = 0;
  char rest = 0;
  const int q = song.GetTicksPerQuarter();
  // The tick part must stay below one quarter: at 480, "1.240" gives 720, but "1.480" is refused
  // and has to be typed as "2.0". Zero is a valid result here, though SetNoteLength refuses it.
  if (std::sscanf(text, "%d.%d%c", &quarters, &ticks, &rest) != 2 || quarters < 0 || ticks < 0 || ticks >= q) return -1;
  const int64_t length = static_cast<int64_t>(quarters) * q + ticks;
  return length <= INT32_MAX ? static_cast<int>(length) : -1;
}

int ParsePitchText(const char* text) {
  if (text == nullptr) return -1;
  while (*text == ' ') ++text;
  if (std::isdigit(static_cast<unsigned char>(*text)) != 0) {
    const long number = WholeNumber(text);
    return number >= 0 && number <= 127 ? static_cast<int>(number) : -1;
  }
  // Semitones above C, indexed from the letter A.
  static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
  if (letter < 'A' || letter > 'G') return -1;
  int pitch = kSteps[letter - 'A'];
  ++text;
  // Only a sharp is read; a flat sign would reach the octave number and be refused there.
  if (*text == '#') {
    ++pitch;
    ++text;
  }
  char* end = nullptr;
  const long octave = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || octave < -2 || octave > 8) return -1;
  // Octaves start at -2, so "F#-1" is 5 + 1 + 12 = 18. The range check that follows is still
  // needed: "G8" is 127, but "G#8" would be 128.
  pitch += static_cast<int>(octave + 2) * 12;
  return pitch >= 0 && pitch <= 127 ? pitch : -1;
}

bool SequenceHolds(const CSequence* sequence, const CObjectEvent* event) {
  if (sequence == nullptr || event == nullptr) return false;
  // The event pointer is compared, not followed, so callers can ask this before reading the event.
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next)
    if (e == event) return true;
  return false;
}

bool MoveEventTo(CSong& song, CSequence* sequence, CObjectEvent* event, int tick) {
  // The sequence's end tick is exclusive. A true SequenceHolds also proves both pointers non-null
  // for the code after it.
  if (!SequenceHolds(sequence, event) || tick < sequence->startTick || tick >= sequence->endTick) return false;
  // A move to the same tick reports no change and leaves the modified flag alone.
  if (event->tick == tick) return false;
  if (event->GetStatus() == kStatusNote) {
    auto* note = static_cast<CObjectEventNote*>(event);
    // The end shifts by the same distance, keeping the length: a note from 480 to 600 moved to 960
    // ends at 1080. It has to be worked out before the tick is overwritten, since the old tick
    // gives the distance.
    const int64_t end = static_cast<int64_t>(note->endTick) + (static_cast<int64_t>(tick) - note->tick);
    if (end > INT32_MAX) return false;
    note->endTick = static_cast<int32_t>(end);
  }
  event->tick = tick;
  Changed(song, sequence, event);
  return true;
}

bool SetEventValue(CSong& song, CSequence* sequence, CObjectEvent* event, int which, int value) {
  if (!SequenceHolds(sequence, event) || (which != 1 && which != 2) || !InData(value)) return false;
  switch (event->GetStatus()) {
    case kStatusNote: {
      auto* note = static_cast<CObjectEventNote*>(event);
      if (which == 1) {
        note->note = static_cast<uint8_t>(value);
      } else {
        // Zero passes the general 0–127 check but not as a velocity, since MIDI reads a note-on
        // with velocity 0 as a note-off.
        if (value < 1) return false;
        note->velocity = static_cast<uint8_t>(value);
      }
      break;
    }
    case kStatusKeyPressure: {
      auto* pressure = static_cast<CObjectEventKeyAfterTouch*>(event);
      (which == 1 ? pressure->note : pressure->pressure) = value;
      break;
    }
    case kStatusControlChange: {
      auto* change = static_cast<CObjectEventControlChange*>(event);
      (which == 1 ? change->controller : change->value) = value;
      break;
    }
    case kStatusProgramChange:
      // Programs and channel pressures hold a single value, so a second one is refused.
      if (which != 1) return false;
      static_cast<CObjectEventProgramChange*>(event)->program = value;
      break;
    case kStatusChannelPressure:
      if (which != 1) return false;
      static_cast<CObjectEventChannelPressure*>(event)->pressure = value;
      break;
    case kStatusPitchBend: {
      auto* bend = static_cast<CObjectEventPitchBend*>(event);
      (which == 1 ? bend->lsb : bend->msb) = value;
      break;
    }
    default: return false;
  }
  // Reached even when the value equals the old one, so such an edit still marks the song modified.
  Changed(song, sequence, event);
  return true;
}

bool SetNoteLength(CSong& song, CSequence* sequence, CObjectEvent* event, int length) {
  if (!SequenceHolds(sequence, event) || event->GetStatus() != kStatusNote || length < 1) return false;
  auto* note = static_cast<CObjectEventNote*>(event);
  const int64_t end = static_cast<int64_t>(note->tick) + length;
  if (end > INT32_MAX) return false;
  note->endTick = static_cast<int32_t>(end);
  Changed(song, sequence, event);
  return true;
}

CObjectEvent* InsertEventAt(CSong& song, CSequence* sequence, int kind, int tick) {
  if (sequence == nullptr || tick < sequence->startTick || tick >= sequence->endTick) return nullptr;
  CObjectEvent* made = nullptr;
  switch (kind) {
    case kStatusNote: {
      CObjectEventNote* note = song.AddNote(sequence);
      if (note == nullptr) return nullptr;
      note->note = 60;
      note->velocity = static_cast<uint8_t>(std::clamp(song.newNoteVelocity, 1, 127));
      // A sixteenth is a quarter of a quarter note, 120 ticks at 480; the minimum of 1 keeps the
      // note from being empty when the resolution is below 4.
      note->endTick = tick + std::max(1, song.GetTicksPerQuarter() / 4);
      made = note;
      break;
    }
    case kStatusKeyPressure: {
      CObjectEventKeyAfterTouch* pressure = song.AddKeyPressure(sequence);
      if (pressure == nullptr) return nullptr;
      pressure->note = 60;
      pressure->pressure = 64;
      made = pressure;
      break;
    }
    case kStatusControlChange: {
      CObjectEventControlChange* change = song.AddControlChange(sequence);
      if (change == nullptr) return nullptr;
      change->controller = 1;
      change->value = 64;
      made = change;
      break;
    }
    case kStatusProgramChange: made = song.AddProgramChange(sequence); break;
    case kStatusChannelPressure: {
      CObjectEventChannelPressure* pressure = song.AddChannelPressure(sequence);
      if (pressure == nullptr) return nullptr;
      pressure->pressure = 64;
      made = pressure;
      break;
    }
    case kStatusPitchBend: {
      CObjectEventPitchBend* bend = song.AddPitchBend(sequence);
      if (bend == nullptr) return nullptr;
      // The two 7-bit halves make 64 * 128 + 0 = 8192, the centre of the 14-bit bend range.
      bend->lsb = 0;
      bend->msb = 64;
      made = bend;
      break;
    }
    default: return nullptr;
  }
  // Catches a failed program change, the one case that does not test its own result.
  if (made == nullptr) return nullptr;
  // The tick has to be set before the shared step, which takes the song's end from it.
  made->tick = tick;
  Changed(song, sequence, made);
  return made;
}

bool DeleteEvents(CSong& song, CSequence* sequence, const std::vector<CObjectEvent*>& events) {
  if (sequence == nullptr || events.empty()) return false;
  // The set allows a single walk over the sequence; repeated pointers count once and events of
  // other sequences are never matched.
  const std::unordered_set<const CObjectEvent*> wanted(events.begin(), events.end());
  int deleted = 0;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr;) {
    // Taken before the deletion, after which the event's own link can no longer be relied on.
    CObjectEvent* following = e->next;
    if (wanted.count(e) != 0) {
      song.DeleteEvent(e, sequence);
      ++deleted;
    }
    e = following;
  }
  if (deleted == 0) return false;
  song.SetModified();
  return true;
}
