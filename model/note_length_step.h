#pragma once
#include <cstdint>

class CSequence;
class CSong;

// Lengthens (steps > 0) or shortens (steps < 0) every selected note of the sequence by steps
// times stepTicks, all or none: when one of them would end at or before its start, or past the
// last tick, nothing changes, so the selection keeps its shape. The song end grows to hold the
// new ends, as a drag of a note's end makes it. 1 when they changed.
int StepSelectedNoteLengths(CSong& song, CSequence* sequence, int steps, int64_t stepTicks);
