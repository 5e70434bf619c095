#pragma once
#include <cstdint>

#include "model/note_grid.h"

class CSequence;
class CSong;

// What quantising moves: the starts (ends stay), the ends (starts stay), or whole notes by
// their start (lengths kept).
enum class QuantiseMoves : int { kStarts = 0, kEnds = 1, kWholeNotes = 2 };

struct QuantiseOptions {
  NoteGrid grid;
  QuantiseMoves moves = QuantiseMoves::kStarts;
  int strength = 100;  // % of the way to the grid point, 0–100
  int swing = 0;       // % by which every second grid point is late: at 100 a third of a step
  int window = 100;    // % of half a step: a note farther from its grid point stays, 100 none
};

// Where a tick goes: toward the nearest grid point (of the grid counted from tick 0, its odd
// points late by the swing), by the strength; unchanged outside the window. Never below 0.
int64_t QuantisedTick(int64_t tick, int ticksPerQuarter, const QuantiseOptions& options);

// Quantises the selected notes of the sequence / every note of the selected sequences, as one
// step of the song's history ("Quantiser"). A note keeps a length of a tick at least; a
// sequence grows to hold its notes. 1 when a note moved.
bool QuantiseSelectedNotes(CSong& song, CSequence* sequence, const QuantiseOptions& options);
bool QuantiseSelectedSequences(CSong& song, const QuantiseOptions& options);
