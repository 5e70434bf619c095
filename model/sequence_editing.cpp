// What the arrangement editor's tools do to sequences: pointer, pencil, glue, scissors, in
// ticks and tracks (the editor turns its pixels into those).
#include <cstring>
#include <new>

#include "model/drag_step.h"
#include "model/event_clone.h"
#include "model/intrusive_list.h"
#include "model/song.h"

// A hit that is already selected keeps the rest of the selection even in Replace mode, so a group
// can be picked up by one of its members. In either mode currentSequence becomes the hit, or null
// when nothing was hit.
void CSong::SelectSequence(CSequence* hit, SelectionMode mode) {
  const bool replace = mode == SelectionMode::Replace;
  if (hit != nullptr) {
    if (hit->selected == 0 && replace) DeselectAll();
    hit->selected = 1;
  } else if (replace) {
    DeselectAll();
  }
  currentSequence = hit;
}

// The new sequence is one whole note long and starts on the whole-note line at or before tick:
// with 480 ticks a quarter, tick 5000 gives 5000 / 1920 = 2, so it spans 3840 to 5760. The 64-bit
// bound check keeps both casts within int32.
int CSong::CreateSequence(int tick, int track) {
  const int64_t wholeNote = 4LL * params.ticksPerQuarter;
  if (tick < 0 || !HasTrack(track) || wholeNote <= 0) return 0;
  const int64_t start = tick / wholeNote * wholeNote;
  if (start + wholeNote > INT32_MAX) return 0;
  auto* sequence = new (std::nothrow) CSequence();
  if (sequence == nullptr) return 0;
  // Waits until the allocation has succeeded, so a failure leaves the old selection as it was.
  DeselectAll();
  sequence->track = track;
  sequence->startTick = static_cast<int32_t>(start);
  sequence->endTick = static_cast<int32_t>(start + wholeNote);
  sequence->selected = 1;
  std::strcpy(sequence->name, "Nouveau");
  ListAppend(lists.sequenceHead, lists.sequenceTail, sequence);
  CoverWithSongEnd(sequence->endTick);
  SetModified();
  return 1;
}

// A note counts by its end as well as its start, since a long one may begin well before tick and
// still reach it.
bool CSong::HasEventsFrom(const CSequence* sequence, int tick) const {
  if (sequence == nullptr) return false;
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e->tick >= tick) return true;
    if (e->GetStatus() == kStatusNote && static_cast<const CObjectEventNote*>(e)->endTick >= tick) return true;
  }
  return false;
}

// Ends move by one quarter a call, not to tick itself, and currentSequence's end picks the
// direction for the whole selection. With q = 480 and an end of 1920, a tick from 2160 on grows it
// to 2400, one up to 1680 shrinks it to 1440, and those between do nothing.
bool CSong::ResizeSelectedTo(int tick) {
  const int q = params.ticksPerQuarter;
  if (currentSequence == nullptr || tick < 0 || q <= 0) return false;
  const int64_t end = currentSequence->endTick;
  bool changed = false;
  if (tick >= end + q / 2) {
    for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) {
      if (s->selected == 0 || static_cast<int64_t>(s->endTick) + q > INT32_MAX) continue;
      s->endTick += q;
      CoverWithSongEnd(s->endTick);
      changed = true;
    }
  } else if (tick <= end - q / 2 && !HasEventsFrom(currentSequence, tick)) {
    for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) {
      if (s->selected == 0) continue;
      // Keeps a sequence of one quarter or less from shrinking to nothing; two quarters may still
      // become one.
      if (static_cast<int64_t>(s->startTick) + q >= s->endTick) continue;
      if (HasEventsFrom(s, s->endTick - q)) continue;
      s->endTick -= q;
      changed = true;
    }
  }
  if (changed) SetModified();
  return changed;
}

bool CSong::MoveSelectedBy(TickLength step, int trackDelta) {
  const int q = params.ticksPerQuarter;
  if (q <= 0 || (step == TickLength(0) && trackDelta == 0)) return false;
  bool changed = false;
  for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) {
    if (s->selected == 0) continue;
    const int track = s->track + trackDelta;
    if (track < 0 || track >= kTrackCount) continue;
    const int shift = static_cast<int>(ShiftWithinTicks(step.value(), q, s->startTick, s->endTick));
    if (shift == 0 && trackDelta == 0) continue;
    const int64_t start = static_cast<int64_t>(s->startTick) + shift;
    const int64_t end = static_cast<int64_t>(s->endTick) + shift;
    s->startTick = static_cast<int32_t>(start);
    s->endTick = static_cast<int32_t>(end);
    s->track = track;
    CoverWithSongEnd(end);
    for (CObjectEvent* e = s->firstEvent; e != nullptr; e = e->next) {
      e->tick += shift;
      if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->endTick += shift;
      // The index entry has its own tick and track, which must follow the event or the index would
      // still give its old place.
      if (ControllerIndexEntry* entry = IndexEntryOf(e)) {
        entry->tick += shift;
        entry->track = static_cast<uint8_t>(track);
      }
    }
    changed = true;
  }
  if (changed) SetModified();
  return changed;
}

// The walk ends at the first copy, since going on could duplicate the copies in turn. A failed
// copy ends it too, but those already made stay and count as a change.
bool CSong::DuplicateSelected() {
  CSequence* firstCopy = nullptr;
  for (CSequence* s = lists.sequenceHead; s != nullptr && s != firstCopy; s = s->next) {
    if (s->selected == 0) continue;
    CSequence* copy = DuplicateSequence(s);
    if (copy == nullptr) break;
    if (firstCopy == nullptr) firstCopy = copy;
    s->selected = 0;
    if (currentSequence == s) currentSequence = copy;
  }
  if (firstCopy == nullptr) return false;
  SetModified();
  return true;
}

bool CSong::DeleteSelected() {
  bool deleted = false;
  for (CSequence* s = lists.sequenceHead; s != nullptr;) {
    CSequence* following = s->next;
    if (s->selected != 0) {
      DeleteSequence(s, 1);
      deleted = true;
    }
    s = following;
  }
  if (deleted) SetModified();
  return deleted;
}

bool CSong::MergeWithNext(CSequence* sequence) {
  if (sequence == nullptr) return false;
  CSequence* neighbour = nullptr;
  for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) {
    if (s == sequence || s->track != sequence->track || s->startTick < sequence->startTick) continue;
    if (neighbour == nullptr || s->startTick < neighbour->startTick) neighbour = s;
  }
  if (neighbour == nullptr) return false;
  if (neighbour->firstEvent != nullptr) {
    if (sequence->lastEvent != nullptr) {
      sequence->lastEvent->next = neighbour->firstEvent;
      neighbour->firstEvent->prev = sequence->lastEvent;
    } else {
      sequence->firstEvent = neighbour->firstEvent;
    }
    sequence->lastEvent = neighbour->lastEvent;
  }
  // The events belong to the first sequence now, so the neighbour must let go of them before it is
  // deleted.
  neighbour->firstEvent = nullptr;
  neighbour->lastEvent = nullptr;
  if (neighbour->endTick > sequence->endTick) sequence->endTick = neighbour->endTick;
  DeleteSequence(neighbour, 0);
  // The absorbed sequence is gone from the list: the song differs from its file.
  SetModified();
  return true;
}

// Works from right to left, each selected sequence absorbing the next one on its track. With A, B
// and C selected in that order on one track, C is handled first, then B takes in C and A takes in
// B. Each pass clears one selected flag, which is what ends the loop.
bool CSong::MergeSelected() {
  for (;;) {
    CSequence* rightmost = nullptr;
    for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) {
      if (s->selected != 0 && (rightmost == nullptr || s->startTick >= rightmost->startTick)) rightmost = s;
    }
    if (rightmost == nullptr) break;
    MergeWithNext(rightmost);
    rightmost->selected = 0;
  }
  return true;
}

bool CSong::SplitSequence(CSequence* sequence, int tick) {
  if (sequence == nullptr || sequence->selected == 0) return false;
  if (!(sequence->startTick < tick && tick < sequence->endTick)) return false;
  SequenceHeader header = static_cast<const SequenceHeader&>(*sequence);
  header.startTick = tick;
  header.selected = 0;
  header.takeFlag = 0;
  // Added before any event moves, so a failure here leaves the sequence whole.
  CSequence* right = AddSequence(header);
  if (right == nullptr) return false;
  SetModified();
  // The events move over as they are: relinked, not copied. A control or program change is
  // indexed anew for the right part (any old entry replaced by one at the index's end).
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr;) {
    CObjectEvent* following = e->next;
    if (e->tick > tick) {
      ListUnlink(sequence->firstEvent, sequence->lastEvent, e);
      ListAppend(right->firstEvent, right->lastEvent, e);
      IndexControllerEvent(e, right->track);
    }
    e = following;
  }
  sequence->endTick = tick;
  return true;
}

// Right parts added during the walk may be met by it, but they start at tick and so fail the
// strict test.
bool CSong::SplitSelected(int tick) {
  for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) {
    if (s->selected != 0 && s->startTick < tick && tick < s->endTick) SplitSequence(s, tick);
  }
  return true;
}
