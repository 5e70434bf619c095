#pragma once

class CSong;

// Cuts every selected sequence that spans `tick` (start < tick < end) in two there, as one step
// of the song's history ("Diviser"): the events from `tick` on go to the right part, which keeps
// the name and track; a note struck before the cut stays whole in the left part. Both parts stay
// selected, so the next cut further on divides the right one again. 1 when any was cut.
bool SplitSelectedAtTick(CSong& song, int tick);
