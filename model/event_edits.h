#pragma once
// Edits of single events of a sequence, typed in the event list: a new position, values and a
// note's length, an event of any kind inserted, events deleted. Values are checked as the
// editors check them (a position inside the sequence, pitches and values 0–127, velocities
// 1–127, a length of a tick or more) and refused (0), never clamped. Control and program
// changes stay in the song's controller index. Callers bracket each edit in one history step
// and touch the sequence first.
#include <vector>

class CObjectEvent;
class CSequence;
class CSong;

// A position as the editors show it ("0003.02.120": bar, beat and tick from 1, 1, 0, the beat
// and tick within the bar's signature) or a plain tick count; -1 when it cannot be read.
int ParsePositionText(const CSong& song, const char* text);
// A length as the event list shows it ("01.240": quarters and ticks) or a plain tick count;
// -1 when it cannot be read.
int ParseLengthText(const CSong& song, const char* text);
// A pitch by name and octave ("C3" is 60, "F#-1" is 18) or by number; -1 when none.
int ParsePitchText(const char* text);

// 1 when the event is one of the sequence's.
bool SequenceHolds(const CSequence* sequence, const CObjectEvent* event);
// Moves the event to tick (a note with its end), which must lie within the sequence.
bool MoveEventTo(CSong& song, CSequence* sequence, CObjectEvent* event, int tick);
// Sets the first (which 1) or second (which 2) value the list shows: a note's pitch and
// velocity, a key pressure's key and pressure, a controller's number and value, a program, a
// channel pressure, a pitch bend's low and high 7 bits.
bool SetEventValue(CSong& song, CSequence* sequence, CObjectEvent* event, int which, int value);
// A note's length in ticks, 1 or more.
bool SetNoteLength(CSong& song, CSequence* sequence, CObjectEvent* event, int length);
// A new event of kind (a status: 0x90 note, 0xA0 … 0xE0) at tick within the sequence, with the
// values a new one of its kind has (a sixteenth C3 at the velocity of new notes, controller 1
// at 64, program 0, pressures 64, the pitch bend at rest). Null when refused.
CObjectEvent* InsertEventAt(CSong& song, CSequence* sequence, int kind, int tick);
// Deletes the sequence's events among `events`. 1 when any was deleted.
bool DeleteEvents(CSong& song, CSequence* sequence, const std::vector<CObjectEvent*>& events);
