#pragma once

class CSequence;
class CSong;

// Adds a note at `tick` of `length` ticks on `pitch` with the velocity of new notes, as one step
// of the song's history ("Insérer note"); it becomes the only selected note and the sequence
// grows to hold it. Refused (0) for a null sequence, a tick before 0, a length below a tick,
// a pitch outside 0–127 or an end past the last tick.
bool InsertNote(CSong& song, CSequence* sequence, int tick, int length, int pitch);

// The pitch the next inserted note takes: that of the latest selected note of the sequence,
// else `chosen` (the key last pressed on the editor's keyboard).
int InsertPitch(const CSequence* sequence, int chosen = 60);
