#pragma once
// The edits of a controller lane on one sequence: the lane's events (those of its kind, and of
// its controller or key), a line drawn over a span, and a span's events moved, scaled, thinned
// or deleted. The events of a span keep their kind; only the lane's own events are touched.
// Ticks are kept within the sequence (startTick to endTick - 1). Every edit returns 1 when the
// sequence changed; callers bracket a gesture in one history step and touch the sequence first.
#include <vector>

#include "model/lane_choice.h"

class CObjectEvent;
class CSequence;
class CSong;

struct LanePoint {
  int tick = 0;
  int value = 0;
  bool operator==(const LanePoint&) const = default;
};

// The event's value in the lane, or -1 when it is not one of the lane's events. A key pressure
// lane takes the pressures of `note` (the selected note's pitch; -1 when none is selected).
int LaneValueOf(const CObjectEvent* event, const LaneChoice& lane, int note);
// The lane's events of the sequence by tick (equal ticks in list order).
std::vector<LanePoint> LanePoints(const CSequence* sequence, const LaneChoice& lane, int note);

// Replaces the lane's events from `from` to `to` (either order) with a straight line: one event
// at each end and one at every multiple of `step` ticks between. A key pressure lane needs a
// note; a line wholly outside the sequence changes nothing.
int DrawLaneLine(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, LanePoint from, LanePoint to,
                 int step);
// The lane's events with ticks in first..last (inclusive, either order):
// removed;
bool DeleteLaneSpan(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, int first, int last);
// moved by ticks and values (values kept in the lane's range; all or none when a tick would
// leave the sequence);
bool MoveLaneSpan(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, int first, int last,
                  int deltaTicks, int deltaValue);
// scaled to percent of their value (the pitch bend about its rest value 8192);
bool ScaleLaneSpan(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, int first, int last,
                   int percent);
// thinned: the first and last stay, and between them an event goes when its value is within
// tolerance of the last one kept.
bool ThinLaneSpan(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, int first, int last,
                  int tolerance);
