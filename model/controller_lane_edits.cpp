/*
 * Reads and edits one lane of controller-type events in a sequence's linked event list. Each edit
 * first checks the lane, collects the matching events of a tick span into a sorted vector, and
 * then works through that vector. LaneValueOf decides what belongs to the lane by returning -1 for
 * everything else, and SetValue is its writing counterpart. Events altered in place must be
 * indexed again afterwards, and an edit that finds nothing to change returns before the song is
 * marked modified.
 */
#include "model/controller_lane_edits.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "model/events.h"
#include "model/sequence.h"
#include "model/song.h"

namespace {

// The middle of the 14-bit range 0..16383, stored as msb 64 and lsb 0, since 64 * 128 = 8192.
constexpr int kBendRest = 8192;

int KeyOf(const LaneChoice& lane, int note) { return lane.kind == LaneKind::KeyPressure ? note : 0; }

// A key pressure lane with no note selected arrives with note -1 and is refused here, so the edits
// below can take the note as a valid key.
bool UsableLane(const CSequence* sequence, const LaneChoice& lane, int note) {
  if (sequence == nullptr || !IsValidLane(lane)) return false;
  return lane.kind != LaneKind::KeyPressure || (note >= 0 && note <= 127);
}

int Clamp(long long value, int low, int high) { return static_cast<int>(std::clamp<long long>(value, low, high)); }

// The cast follows the event's own status, so an event of another kind is left alone. Callers
// clamp the value first; a bend of 8200 is split into lsb 8 and msb 64.
void SetValue(CObjectEvent* e, int value) {
  switch (e->GetStatus()) {
    case kStatusControlChange: {
      auto* change = static_cast<CObjectEventControlChange*>(e);
      change->value = value;
      break;
    }
    case kStatusPitchBend: {
      auto* bend = static_cast<CObjectEventPitchBend*>(e);
      bend->lsb = value & 0x7F;
      bend->msb = (value >> 7) & 0x7F;
      break;
    }
    case kStatusChannelPressure: static_cast<CObjectEventChannelPressure*>(e)->pressure = value; break;
    case kStatusKeyPressure: static_cast<CObjectEventKeyAfterTouch*>(e)->pressure = value; break;
    case kStatusProgramChange: static_cast<CObjectEventProgramChange*>(e)->program = value; break;
    default: break;
  }
}

// A new event of the lane at the sequence's tail. Control and program changes go into the
// song's controller index, as every such event of a sequence does.
CObjectEvent* AddLaneEvent(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, int tick, int value) {
  CObjectEvent* e = nullptr;
  switch (lane.kind) {
    case LaneKind::Controller: {
      CObjectEventControlChange* change = song.AddControlChange(sequence);
      if (change) change->controller = lane.controller;
      e = change;
      break;
    }
    case LaneKind::PitchBend: e = song.AddPitchBend(sequence); break;
    case LaneKind::ChannelPressure: e = song.AddChannelPressure(sequence); break;
    case LaneKind::KeyPressure: {
      CObjectEventKeyAfterTouch* pressure = song.AddKeyPressure(sequence);
      if (pressure) pressure->note = note;
      e = pressure;
      break;
    }
    case LaneKind::Program: e = song.AddProgramChange(sequence); break;
  }
  if (e == nullptr) return nullptr;
  // Tick and value must be in place before the event is indexed below, as the index records both.
  e->tick = tick;
  SetValue(e, value);
  if (lane.kind == LaneKind::Controller || lane.kind == LaneKind::Program)
    song.IndexControllerEvent(e, sequence->track);
  return e;
}

// The lane's events with ticks in first..last, by tick.
std::vector<CObjectEvent*> SpanEvents(CSequence* sequence, const LaneChoice& lane, int note, int first, int last) {
  if (first > last) std::swap(first, last);
  // Callers delete events while walking this vector, so they never follow the next pointer of a
  // deleted event.
  std::vector<CObjectEvent*> events;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e->tick >= first && e->tick <= last && LaneValueOf(e, lane, note) >= 0) events.push_back(e);
  }
  // The list need not be in tick order, since new events go to the tail and moves change ticks
  // without relinking. MoveLaneSpan and ThinLaneSpan rely on front and back being the earliest and
  // latest.
  std::stable_sort(events.begin(), events.end(),
                   [](const CObjectEvent* a, const CObjectEvent* b) { return a->tick < b->tick; });
  return events;
}

// The song's controller index holds the tick and value of each control and program change.
void Reindex(CSong& song, const CSequence* sequence, const LaneChoice& lane, const std::vector<CObjectEvent*>& events) {
  if (lane.kind != LaneKind::Controller && lane.kind != LaneKind::Program) return;
  for (CObjectEvent* e : events) song.IndexControllerEvent(e, sequence->track);
}

void Changed(CSong& song) {
  song.SetModified();
  song.InvalidateProgramTables();
}

}  // namespace

// The status is checked before each cast. The 7-bit masks keep every real value at 0 or above, so
// -1 cannot be mistaken for one.
int LaneValueOf(const CObjectEvent* e, const LaneChoice& lane, int note) {
  if (e == nullptr) return -1;
  const int status = e->GetStatus();
  switch (lane.kind) {
    case LaneKind::Controller: {
      if (status != kStatusControlChange) return -1;
      const auto* change = static_cast<const CObjectEventControlChange*>(e);
      return (change->controller & 0xFF) == lane.controller ? change->value & 0x7F : -1;
    }
    case LaneKind::PitchBend: {
      if (status != kStatusPitchBend) return -1;
      const auto* bend = static_cast<const CObjectEventPitchBend*>(e);
      return ((bend->msb & 0x7F) << 7) | (bend->lsb & 0x7F);
    }
    case LaneKind::ChannelPressure:
      return status == kStatusChannelPressure ? static_cast<const CObjectEventChannelPressure*>(e)->pressure & 0x7F
                                              : -1;
    case LaneKind::KeyPressure: {
      if (status != kStatusKeyPressure) return -1;
      const auto* pressure = static_cast<const CObjectEventKeyAfterTouch*>(e);
      return (pressure->note & 0x7F) == note ? pressure->pressure & 0x7F : -1;
    }
    case LaneKind::Program:
      return status == kStatusProgramChange ? static_cast<const CObjectEventProgramChange*>(e)->program & 0x7F : -1;
  }
  return -1;
}

std::vector<LanePoint> LanePoints(const CSequence* sequence, const LaneChoice& lane, int note) {
  std::vector<LanePoint> points;
  if (!UsableLane(sequence, lane, note)) return points;
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    const int value = LaneValueOf(e, lane, note);
    if (value >= 0) points.push_back({e->tick, value});
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const LanePoint& a, const LanePoint& b) { return a.tick < b.tick; });
  return points;
}

// The span is clipped to the sequence, but values are still computed on the unclipped line, so its
// slope is kept. For a line from tick 0, value 0 to tick 100, value 100, in a sequence running
// from tick 30 past 100 and with a step of 24, events land at 30, 48, 72, 96 and 100, each valued
// as its tick.
int DrawLaneLine(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, LanePoint from, LanePoint to,
                 int step) {
  if (!UsableLane(sequence, lane, note)) return 0;
  note = KeyOf(lane, note);
  if (from.tick > to.tick) std::swap(from, to);
  const int low = sequence->startTick, high = sequence->endTick - 1;
  if (high < low || to.tick < low || from.tick > high) return 0;
  const int maximum = LaneMaximum(lane);
  from.value = Clamp(from.value, 0, maximum);
  to.value = Clamp(to.value, 0, maximum);
  // The value on the line at a tick, also where a clamped end cuts it.
  const long long span = static_cast<long long>(to.tick) - from.tick;
  auto valueAt = [&](int tick) {
    // Both points on one tick would divide by zero below; the second point's value wins.
    if (span == 0) return to.value;
    const long long offset = static_cast<long long>(tick) - from.tick;
    const long long rise = static_cast<long long>(to.value - from.value) * offset;
    // Rounded to the nearest, halves away from zero.
    return Clamp(from.value + (rise >= 0 ? (rise + span / 2) / span : -((-rise + span / 2) / span)), 0, maximum);
  };
  const int first = std::max(from.tick, low), last = std::min(to.tick, high);
  // The old events go before a new one is added, as a later search of the span would catch the new
  // ones too.
  for (CObjectEvent* e : SpanEvents(sequence, lane, note, first, last)) song.DeleteEvent(e, sequence);
  step = std::max(1, step);
  bool ok = AddLaneEvent(song, sequence, lane, note, first, valueAt(first)) != nullptr;
  // The steps between lie on the song's grid of `step` ticks, so successive strokes line up.
  long long tick = (static_cast<long long>(first) / step + 1) * step;
  // Adding 1 to the quotient puts the first step strictly after `first`, and the loop stops short
  // of `last`, so neither end gets a second event.
  for (; ok && tick < last; tick += step) {
    ok = AddLaneEvent(song, sequence, lane, note, static_cast<int>(tick), valueAt(static_cast<int>(tick))) != nullptr;
  }
  if (ok && last > first) ok = AddLaneEvent(song, sequence, lane, note, last, valueAt(last)) != nullptr;
  Changed(song);
  return 1;
}

bool DeleteLaneSpan(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, int first, int last) {
  if (!UsableLane(sequence, lane, note)) return false;
  const std::vector<CObjectEvent*> events = SpanEvents(sequence, lane, KeyOf(lane, note), first, last);
  if (events.empty()) return false;
  for (CObjectEvent* e : events) song.DeleteEvent(e, sequence);
  Changed(song);
  return true;
}

bool MoveLaneSpan(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, int first, int last,
                  int deltaTicks, int deltaValue) {
  if (!UsableLane(sequence, lane, note)) return false;
  note = KeyOf(lane, note);
  const std::vector<CObjectEvent*> events = SpanEvents(sequence, lane, note, first, last);
  if (events.empty() || (deltaTicks == 0 && deltaValue == 0)) return false;
  // The events are sorted, so checking the two outermost is enough. It happens before an event
  // changes, which makes the move all or nothing.
  const long long earliest = static_cast<long long>(events.front()->tick) + deltaTicks;
  const long long latest = static_cast<long long>(events.back()->tick) + deltaTicks;
  if (earliest < sequence->startTick || latest > static_cast<long long>(sequence->endTick) - 1) return false;
  const int maximum = LaneMaximum(lane);
  bool changed = false;
  for (CObjectEvent* e : events) {
    const int before = LaneValueOf(e, lane, note);
    // Each value is clamped on its own, so a move can flatten the shape: with a maximum of 127,
    // values 100 and 120 raised by 20 become 120 and 127.
    const int after = Clamp(static_cast<long long>(before) + deltaValue, 0, maximum);
    if (after != before) {
      SetValue(e, after);
      changed = true;
    }
    if (deltaTicks != 0) {
      e->tick += deltaTicks;
      changed = true;
    }
  }
  if (!changed) return false;
  Reindex(song, sequence, lane, events);
  Changed(song);
  return true;
}

bool ScaleLaneSpan(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, int first, int last,
                   int percent) {
  if (!UsableLane(sequence, lane, note) || percent < 0) return false;
  note = KeyOf(lane, note);
  const int maximum = LaneMaximum(lane);
  // Scaling works on the distance from rest, so 0 percent brings a bend to the centre and the
  // other lanes to 0.
  const int rest = lane.kind == LaneKind::PitchBend ? kBendRest : 0;
  bool changed = false;
  const std::vector<CObjectEvent*> events = SpanEvents(sequence, lane, note, first, last);
  for (CObjectEvent* e : events) {
    const int before = LaneValueOf(e, lane, note);
    // Half the divisor is added with the sign of the distance, so halves round away from rest. A
    // bend of 8001 at 50 percent has distance -191, giving (-9550 - 50) / 100 = -96 and the new
    // value 8096.
    const long long scaled = (static_cast<long long>(before - rest) * percent + (before >= rest ? 50 : -50)) / 100;
    const int after = Clamp(rest + scaled, 0, maximum);
    if (after == before) continue;
    SetValue(e, after);
    changed = true;
  }
  if (!changed) return false;
  Reindex(song, sequence, lane, events);
  Changed(song);
  return true;
}

bool ThinLaneSpan(CSong& song, CSequence* sequence, const LaneChoice& lane, int note, int first, int last,
                  int tolerance) {
  if (!UsableLane(sequence, lane, note)) return false;
  note = KeyOf(lane, note);
  const std::vector<CObjectEvent*> events = SpanEvents(sequence, lane, note, first, last);
  // Both ends stay, so fewer than three events leave nothing to remove.
  if (events.size() < 3) return false;
  int kept = LaneValueOf(events.front(), lane, note);
  int removed = 0;
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    const int value = LaneValueOf(events[i], lane, note);
    // The reference is the last event kept, not the previous one, so a slow drift still shows: at
    // tolerance 5, values 10, 12, 14, 16, 20 lose 12 and 14, and 16 becomes the new reference. A
    // tolerance of 0 or less acts as 1 and removes only equal values.
    if (std::abs(value - kept) < std::max(1, tolerance)) {
      song.DeleteEvent(events[i], sequence);
      ++removed;
    } else {
      kept = value;
    }
  }
  if (removed == 0) return false;
  Changed(song);
  return true;
}
