// Copying a selection out of the song and pasting it back at another place.
#include "model/clipboard_content.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "model/edit_history.h"
#include "model/selected_note_spans.h"
#include "model/song.h"

namespace {

// A range test, so it depends on the channel statuses lying between kStatusNote and
// kStatusPitchBend.
bool IsChannel(int status) { return status >= kStatusNote && status <= kStatusPitchBend; }

// Flattens an event into the common record, its ticks counted from origin. Fields the class does
// not have stay 0, such as data2 for a program change. AppendEvent reads the fields back by the
// same layout, so a change to one switch must be made in the other.
ClipEvent FromEvent(const CObjectEvent& e, int64_t origin) {
  ClipEvent out;
  out.status = static_cast<uint8_t>(e.GetStatus());
  out.tick = static_cast<int32_t>(e.tick - origin);
  switch (out.status) {
    case kStatusNote: {
      const auto& n = static_cast<const CObjectEventNote&>(e);
      out.endTick = static_cast<int32_t>(n.endTick - origin);
      out.data1 = n.note;
      out.data2 = n.velocity;
      out.mark = n.releaseVelocity;
      break;
    }
    case kStatusKeyPressure: {
      const auto& k = static_cast<const CObjectEventKeyAfterTouch&>(e);
      out.data1 = k.note;
      out.data2 = k.pressure;
      out.mark = k.mark;
      break;
    }
    case kStatusControlChange: {
      const auto& c = static_cast<const CObjectEventControlChange&>(e);
      out.data1 = c.controller;
      out.data2 = c.value;
      out.mark = c.mark;
      break;
    }
    case kStatusProgramChange: {
      const auto& p = static_cast<const CObjectEventProgramChange&>(e);
      out.data1 = p.program;
      out.mark = p.mark;
      break;
    }
    case kStatusChannelPressure: {
      const auto& p = static_cast<const CObjectEventChannelPressure&>(e);
      out.data1 = p.pressure;
      out.mark = p.mark;
      break;
    }
    case kStatusPitchBend: {
      const auto& b = static_cast<const CObjectEventPitchBend&>(e);
      out.data1 = b.lsb;
      out.data2 = b.msb;
      out.mark = b.mark;
      break;
    }
    default: break;
  }
  return out;
}

// Limits a value to 0–127; AppendEvent uses it for the fields of notes, while the other events
// take their stored values as they are.
uint8_t DataByte(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 127 ? 127 : value); }

// Appends the event at origin + its tick to the sequence, indexed for its track.
bool AppendEvent(CSong& song, CSequence* sequence, const ClipEvent& clip, int64_t origin, bool selectNotes) {
  const int32_t tick = static_cast<int32_t>(origin + clip.tick);
  CObjectEvent* made = nullptr;
  switch (clip.status) {
    case kStatusNote:
      if (CObjectEventNote* n = song.AddNote(sequence)) {
        n->endTick = static_cast<int32_t>(origin + clip.endTick);
        n->note = DataByte(clip.data1);
        n->velocity = DataByte(clip.data2);
        n->releaseVelocity = DataByte(clip.mark);
        n->selected = selectNotes ? 1 : 0;
        made = n;
      }
      break;
    case kStatusKeyPressure:
      if (CObjectEventKeyAfterTouch* k = song.AddKeyPressure(sequence)) {
        k->note = clip.data1;
        k->pressure = clip.data2;
        k->mark = clip.mark;
        made = k;
      }
      break;
    case kStatusControlChange:
      if (CObjectEventControlChange* c = song.AddControlChange(sequence)) {
        c->controller = clip.data1;
        c->value = clip.data2;
        c->mark = clip.mark;
        made = c;
      }
      break;
    case kStatusProgramChange:
      if (CObjectEventProgramChange* p = song.AddProgramChange(sequence)) {
        p->program = clip.data1;
        p->mark = clip.mark;
        made = p;
      }
      break;
    case kStatusChannelPressure:
      if (CObjectEventChannelPressure* p = song.AddChannelPressure(sequence)) {
        p->pressure = clip.data1;
        p->mark = clip.mark;
        made = p;
      }
      break;
    case kStatusPitchBend:
      if (CObjectEventPitchBend* b = song.AddPitchBend(sequence)) {
        b->lsb = clip.data1;
        b->msb = clip.data2;
        b->mark = clip.mark;
        made = b;
      }
      break;
    default: return true;  // nothing a sequence holds
  }
  if (made == nullptr) return false;
  // The tick is set before the event is handed to the song's index, so that the index never
  // receives it without its final position.
  made->tick = tick;
  song.IndexControllerEvent(made, sequence->track);
  return true;
}

// The latest tick the events reach, from the origin.
int64_t EventsReach(const std::vector<ClipEvent>& events) {
  // Starting at 0 means an empty list, or one with only negative ticks, reaches 0. Notes count by
  // their end, other events by their own tick.
  int64_t reach = 0;
  for (const ClipEvent& e : events) reach = std::max<int64_t>(reach, e.status == kStatusNote ? e.endTick : e.tick);
  return reach;
}

int64_t EarliestEvent(const std::vector<ClipEvent>& events) {
  int64_t earliest = INT64_MAX;
  for (const ClipEvent& e : events) earliest = std::min<int64_t>(earliest, e.tick);
  // An empty list answers 0 rather than the INT64_MAX sentinel, which would ruin the callers'
  // arithmetic.
  return earliest == INT64_MAX ? 0 : earliest;
}

// Every event of the clip on one list, from the clip's origin.
std::vector<ClipEvent> AllEvents(const ClipboardContent& clip) {
  if (clip.kind == ClipKind::kEvents) return clip.events;
  std::vector<ClipEvent> all;
  // The lists can be joined without shifting because each sequence's events already count from the
  // origin of the whole clip, not from the sequence's start. The result runs sequence after
  // sequence and is therefore not sorted by tick.
  for (const ClipSequence& s : clip.sequences) all.insert(all.end(), s.events.begin(), s.events.end());
  return all;
}

// Doubling both sides allows rounding with whole numbers, halves going away from zero. From 480 to
// 120, tick 6 gives (1440 + 480) / 960 = 2 and tick -6 gives -2, while tick 5 gives 1680 / 960 =
// 1. from must be above 0.
int32_t Rescaled(int32_t tick, int from, int to) {
  const int64_t scaled = (static_cast<int64_t>(tick) * to * 2 + (tick >= 0 ? from : -from)) / (2LL * from);
  return static_cast<int32_t>(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

void RescaleEvents(std::vector<ClipEvent>& events, int from, int to) {
  for (ClipEvent& e : events) {
    e.tick = Rescaled(e.tick, from, to);
    if (e.status != kStatusNote) continue;
    e.endTick = Rescaled(e.endTick, from, to);
    // A note keeps a length: one tick at least (a tick clamped at the last has none left).
    if (e.endTick <= e.tick) e.endTick = e.tick < INT32_MAX ? e.tick + 1 : e.tick;
  }
}

// One slot per lane an event can belong to: a controller's number (0–127), the bend, the
// channel pressure, the program, then the key pressure of each pitch. -1 for anything else.
constexpr int kBendSlot = 128;
constexpr int kChannelPressureSlot = 129;
constexpr int kProgramSlot = 130;
constexpr int kKeyPressureSlot = 131;
// Key pressures take slots 131 to 258, one for each pitch, which makes 259 slots in all.
constexpr int kLaneSlots = kKeyPressureSlot + 128;

// A number outside 0–127 yields -1 for controllers and key pressures, so the callers can index
// their arrays with any slot that is not negative.
int LaneSlot(int status, int32_t data1) {
  const bool byte = data1 >= 0 && data1 <= 127;
  switch (status) {
    case kStatusControlChange: return byte ? data1 : -1;
    case kStatusPitchBend: return kBendSlot;
    case kStatusChannelPressure: return kChannelPressureSlot;
    case kStatusProgramChange: return kProgramSlot;
    case kStatusKeyPressure: return byte ? kKeyPressureSlot + data1 : -1;
    default: return -1;
  }
}

int LaneSlot(const CObjectEvent& e) {
  const int status = e.GetStatus();
  if (status == kStatusNote || !IsChannel(status)) return -1;
  // Going through FromEvent puts the controller number or the pitch in data1 whatever the class;
  // the origin is irrelevant here, as only data1 is read.
  return LaneSlot(status, FromEvent(e, 0).data1);
}

// The events of the sequence that go with its selected notes: those of the lanes shown from the
// first note's start up to the last one's end, and for a key pressure lane the pressures inside
// a selected note of their pitch (the ones deleting the note takes with it).
class CarriedEvents {
public:
  // Gathers the lanes first, then the span from the earliest start to the latest end of the
  // selected notes. Without a usable lane it stops early and Takes refuses everything. Without a
  // selected note, first and end keep their opposite extremes, so no tick can fall between them.
  CarriedEvents(const CSequence& sequence, const std::vector<LaneChoice>& lanes) {
    for (const LaneChoice& lane : lanes) {
      if (!IsValidLane(lane)) continue;
      switch (lane.kind) {
        case LaneKind::Controller: shown[lane.controller] = true; break;
        case LaneKind::PitchBend: shown[kBendSlot] = true; break;
        case LaneKind::ChannelPressure: shown[kChannelPressureSlot] = true; break;
        case LaneKind::Program: shown[kProgramSlot] = true; break;
        case LaneKind::KeyPressure: keyPressures = true; break;
      }
      any = true;
    }
    if (!any) return;
    for (const CObjectEvent* e = sequence.firstEvent; e != nullptr; e = e->next) {
      if (e->GetStatus() != kStatusNote) continue;
      const auto* note = static_cast<const CObjectEventNote*>(e);
      if (note->selected == 0) continue;
      first = std::min<int64_t>(first, note->tick);
      end = std::max<int64_t>(end, note->endTick);
    }
    if (keyPressures) notes.emplace(sequence);
  }

  // Controllers, bends, channel pressures and programs are taken over the whole span, gaps between
  // notes included: with selected notes at 480–960 and 1920–2400, a shown controller is taken at
  // 1200 but not at 2400. Key pressures are asked of the note spans by pitch instead. Notes have
  // no slot and are never taken.
  bool Takes(const CObjectEvent& e) const {
    if (!any) return false;
    const int slot = LaneSlot(e);
    if (slot < 0) return false;
    if (slot >= kKeyPressureSlot) return notes && notes->Covers(slot - kKeyPressureSlot, e.tick);
    return shown[slot] && e.tick >= first && e.tick < end;
  }

private:
  // Has no room for key pressure slots, so Takes must branch off for those before it indexes this
  // array.
  std::array<bool, kKeyPressureSlot> shown{};
  bool keyPressures = false;
  bool any = false;
  int64_t first = INT64_MAX;
  int64_t end = INT64_MIN;
  std::optional<SelectedNoteSpans> notes;  // only for a key pressure lane
};

// Removes the sequence's events of the lanes the clip's controller events belong to, with
// ticks in [from, to): what is pasted there takes their place.
void ClearLanesOfClip(CSong& song, CSequence* sequence, const std::vector<ClipEvent>& events, int64_t from,
                      int64_t to) {
  std::array<bool, kLaneSlots> lanes{};
  bool any = false;
  for (const ClipEvent& e : events) {
    const int slot = e.status == kStatusNote ? -1 : LaneSlot(e.status, e.data1);
    if (slot >= 0) any = lanes[slot] = true;
  }
  // A clip with notes alone clears nothing, and the sequence's curves stay as they are.
  if (!any) return;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr;) {
    // Read before the deletion, because the event may no longer be used afterwards.
    CObjectEvent* following = e->next;
    const int slot = LaneSlot(*e);
    if (slot >= 0 && lanes[slot] && e->tick >= from && e->tick < to) song.DeleteEvent(e, sequence);
    e = following;
  }
}

}  // namespace

void ClipboardContent::Clear() {
  kind = ClipKind::kNothing;
  ticksPerQuarter = 0;
  firstTrack = 0;
  sequences.clear();
  events.clear();
}

void ClipboardContent::Rescale(int to) {
  const int from = ticksPerQuarter;
  // A cleared clip has resolution 0 and is left alone, which also keeps a zero divisor out of
  // Rescaled.
  if (to <= 0 || from <= 0 || to == from) return;
  RescaleEvents(events, from, to);
  for (ClipSequence& s : sequences) {
    s.start = Rescaled(s.start, from, to);
    s.end = Rescaled(s.end, from, to);
    // Scaling down can round start and end to the same tick; the sequence then keeps a length of
    // one tick.
    if (s.end <= s.start) s.end = s.start < INT32_MAX ? s.start + 1 : s.start;
    RescaleEvents(s.events, from, to);
  }
  ticksPerQuarter = to;
}

size_t ClipboardContent::EventCount() const {
  size_t count = events.size();
  for (const ClipSequence& s : sequences) count += s.events.size();
  return count;
}

// Takes two passes, since the origin must be known before any tick can be made relative to it. The
// track offsets count from the first selected sequence in list order, so they can be negative:
// with the first on track 5, one on track 3 gets -2. out is emptied even when nothing is selected.
bool CopySelectedSequences(const CSong& song, ClipboardContent& out) {
  out.Clear();
  const CSequence* first = nullptr;
  int64_t origin = INT64_MAX;
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s->selected == 0) continue;
    if (first == nullptr) first = s;
    origin = std::min<int64_t>(origin, s->startTick);
  }
  if (first == nullptr) return false;
  out.kind = ClipKind::kSequences;
  out.ticksPerQuarter = song.GetTicksPerQuarter();
  out.firstTrack = first->track;
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s->selected == 0) continue;
    ClipSequence clip;
    clip.trackOffset = s->track - first->track;
    clip.start = static_cast<int32_t>(s->startTick - origin);
    clip.end = static_cast<int32_t>(s->endTick - origin);
    // strnlen stops at kMaxSequenceNameLength, so a name that fills its field without a terminator
    // is not read beyond that.
    clip.name.assign(s->name, strnlen(s->name, kMaxSequenceNameLength));
    for (const CObjectEvent* e = s->firstEvent; e != nullptr; e = e->next) {
      if (IsChannel(e->GetStatus())) clip.events.push_back(FromEvent(*e, origin));
    }
    out.sequences.push_back(std::move(clip));
  }
  return true;
}

bool CopySelectedNotes(const CSong& song, const CSequence* sequence, ClipboardContent& out,
                       const std::vector<LaneChoice>& lanes) {
  out.Clear();
  if (sequence == nullptr) return false;
  // Only selected notes set the origin. Lane events are taken from the first note's start onwards,
  // so they do not move it.
  int64_t origin = INT64_MAX;
  size_t count = 0;
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() != kStatusNote || static_cast<const CObjectEventNote*>(e)->selected == 0) continue;
    origin = std::min<int64_t>(origin, e->tick);
    ++count;
  }
  if (count == 0) return false;
  out.kind = ClipKind::kEvents;
  out.ticksPerQuarter = song.GetTicksPerQuarter();
  out.firstTrack = sequence->track;
  // Room for the notes alone; carried lane events can make the vector grow further.
  out.events.reserve(count);
  const CarriedEvents carried(*sequence, lanes);
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if ((e->GetStatus() == kStatusNote && static_cast<const CObjectEventNote*>(e)->selected != 0) ||
        carried.Takes(*e)) {
      out.events.push_back(FromEvent(*e, origin));
    }
  }
  return true;
}

bool CutSelectedSequences(CSong& song, ClipboardContent& out) {
  // Copying comes before the step is opened, so an empty selection returns without touching the
  // history.
  if (!CopySelectedSequences(song, out)) return false;
  EditStepScope step(song, "Couper");
  return step.History().DeleteSelectedSequences(song);
}

bool CutSelectedNotes(CSong& song, CSequence* sequence, ClipboardContent& out, const std::vector<LaneChoice>& lanes) {
  if (!CopySelectedNotes(song, sequence, out, lanes)) return false;
  EditStepScope step(song, "Couper");
  // The history must hear of the sequence before the first event is deleted.
  step.History().TouchSequence(sequence);
  // Built while the notes are still there and selected, as both the span and the pitches come from
  // them. The loop deletes lane events only, because Takes refuses notes; the notes go last.
  const CarriedEvents carried(*sequence, lanes);
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr;) {
    CObjectEvent* following = e->next;
    if (carried.Takes(*e)) song.DeleteEvent(e, sequence);
    e = following;
  }
  return song.DeleteSelectedNotes(sequence);
}

bool DeleteSelectedNotesStep(CSong& song, CSequence* sequence) {
  if (sequence == nullptr) return false;
  EditStepScope step(song, "Supprimer");
  step.History().TouchSequence(sequence);
  return song.DeleteSelectedNotes(sequence);
}

// Every refusal comes before the step is opened, so a paste that cannot fit leaves the song and
// its history as they were.
int PasteSequences(CSong& song, const ClipboardContent& clip, int tick, int track) {
  if (clip.Empty() || tick < 0) return 0;
  if (track < -1 || track >= kTrackCount) return 0;
  // What a clip of events becomes here: one sequence over their span.
  std::vector<ClipSequence> single;
  const std::vector<ClipSequence>* sequences = &clip.sequences;
  if (clip.kind == ClipKind::kEvents) {
    if (clip.events.empty()) return 0;
    ClipSequence whole;
    const int64_t start = EarliestEvent(clip.events);
    // Gives the new sequence a length of one tick at least, even when the clip holds a single
    // controller event whose reach equals its start.
    const int64_t end = std::max<int64_t>(EventsReach(clip.events), start + 1);
    if (end > INT32_MAX) return 0;
    whole.start = static_cast<int32_t>(start);
    whole.end = static_cast<int32_t>(end);
    whole.name = "Nouveau";
    whole.events = clip.events;
    single.push_back(std::move(whole));
    sequences = &single;
  }
  int64_t reach = 0;
  // Events may reach past the end of their sequence, so both are measured. Checking tick + reach
  // once in 64 bits covers the narrower additions made for the ends below.
  for (const ClipSequence& s : *sequences) reach = std::max({reach, int64_t{s.end}, EventsReach(s.events)});
  if (sequences->empty() || tick + reach > INT32_MAX) return 0;

  const int base = track >= 0 ? track : clip.firstTrack;
  EditStepScope step(song, "Coller");
  // The selection moves to what is pasted; the step brings it back. The sequences there only
  // change their headers (the selection): their tails and headers are noted, not their events.
  step.History().NoteAppendsToAllSequences(song);
  song.DeselectAll();
  CSequence* first = nullptr;
  int ok = 1;
  for (const ClipSequence& s : *sequences) {
    SequenceHeader header;
    // A sequence pushed off the range lands on the nearest track: base 14 with offset 3 gives 17,
    // which becomes 15. Two sequences can thus end up on one track.
    header.track = std::clamp(base + s.trackOffset, 0, kTrackCount - 1);
    header.startTick = static_cast<int32_t>(tick + s.start);
    header.endTick = static_cast<int32_t>(tick + s.end);
    header.selected = 1;
    const size_t length = std::min<size_t>(s.name.size(), kMaxSequenceNameLength);
    std::memcpy(header.name, s.name.data(), length);
    header.name[length] = '\0';
    CSequence* made = song.AddSequence(header);
    if (made == nullptr) {
      ok = 0;
      break;
    }
    if (first == nullptr) first = made;
    for (const ClipEvent& e : s.events) {
      // The notes stay unselected, as the selection made here is that of the sequences. A failed
      // event only lowers the result; the remaining ones are still added.
      if (!AppendEvent(song, made, e, tick, false)) ok = 0;
    }
  }
  if (first == nullptr) return 0;
  song.SetCurrentSequence(first);
  // The song's end only ever moves later here, never earlier.
  song.SetSongEnd(static_cast<int>(std::max<int64_t>(song.GetSongEnd(), tick + reach)));
  song.SetModified();
  return ok;
}

int PasteEvents(CSong& song, CSequence* sequence, const ClipboardContent& clip, int tick) {
  if (sequence == nullptr || clip.Empty() || tick < 0) return 0;
  const std::vector<ClipEvent> events = AllEvents(clip);
  if (events.empty()) return 0;
  // The earliest event itself lands on tick, even when its sequence began before it. With a first
  // event at 240, a reach of 1200 and tick 960, shift is 720 and the paste runs from 960 to 1920.
  const int64_t shift = static_cast<int64_t>(tick) - EarliestEvent(events);
  const int64_t reach = shift + EventsReach(events);
  if (reach > INT32_MAX) return 0;

  EditStepScope step(song, "Coller");
  step.History().TouchSequence(sequence);
  // Old notes lose their selection first, so that only the pasted ones, added as selected below,
  // remain selected.
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = 0;
  }
  // Must run before the append loop, or it would delete the events just pasted. Clips of whole
  // sequences skip it, and their events are added beside those already there.
  if (clip.kind == ClipKind::kEvents) ClearLanesOfClip(song, sequence, events, tick, reach);
  int ok = 1;
  for (const ClipEvent& e : events) {
    if (!AppendEvent(song, sequence, e, shift, true)) ok = 0;
  }
  // The sequence holds what was pasted into it.
  sequence->startTick = std::min(sequence->startTick, tick);
  // The sequence grows to the pasted reach but never shrinks; the song's end then follows from the
  // sequence's end.
  if (reach > sequence->endTick) sequence->endTick = static_cast<int32_t>(reach);
  song.SetSongEnd(static_cast<int>(std::max<int64_t>(song.GetSongEnd(), sequence->endTick)));
  song.SetModified();
  return ok;
}
