/*
 * Holds the header and events of a sequence outside the song, either as a clone (CopyFrom) or by
 * taking over the live event list without copying. Events that leave a sequence also leave the
 * song's controller index, and those that return are entered again. The object owns the events it
 * holds and frees them on destruction or before it is refilled; handing them back empties it.
 */
#include "model/sequence_content.h"

#include <cstring>
#include <utility>

#include "model/event_clone.h"
#include "model/event_compare.h"
#include "model/intrusive_list.h"
#include "model/song.h"

namespace {

// Takes the event out of the controller index and forgets its entry.
void Unindex(CSong& song, CObjectEvent* event) {
  // Events without an entry end here, so the cast below only has to tell control changes from
  // program changes.
  ControllerIndexEntry* entry = IndexEntryOf(event);
  if (entry == nullptr) return;
  song.UnindexControllerEvent(entry);
  if (event->GetStatus() == kStatusControlChange) {
    static_cast<CObjectEventControlChange*>(event)->indexEntry = nullptr;
  } else {
    static_cast<CObjectEventProgramChange*>(event)->indexEntry = nullptr;
  }
}

bool SameHeader(const SequenceHeader& a, const SequenceHeader& b, SelectionMarks marks) {
  // The arrangement selection counts as a difference only when the caller asks for it.
  if (marks == SelectionMarks::kCompared && a.selected != b.selected) return false;
  return a.track == b.track && a.startTick == b.startTick && a.endTick == b.endTick && a.takeFlag == b.takeFlag &&
         std::strncmp(a.name, b.name, sizeof a.name) == 0;
}

}  // namespace

SequenceContent::~SequenceContent() { Free(); }

void SequenceContent::Free() {
  FreeEventList(first_);
  first_ = nullptr;
  last_ = nullptr;
  bytes_ = 0;
}

bool SequenceContent::CopyFrom(const CSequence& sequence) {
  Free();
  header_ = static_cast<const SequenceHeader&>(sequence);
  ownChunk_ = sequence.ownChunk;
  for (const CObjectEvent* e = sequence.firstEvent; e != nullptr; e = e->next) {
    CObjectEvent* copy = CloneChannelEvent(e);
    if (copy == nullptr) {
      // Drops the events cloned so far, so a failure never leaves a partial list behind.
      Free();
      return false;
    }
    ListAppend(first_, last_, copy);
    bytes_ += EventBytes(*copy);
  }
  return true;
}

void SequenceContent::TakeFrom(CSong& song, CSequence& sequence) {
  Free();
  header_ = static_cast<const SequenceHeader&>(sequence);
  ownChunk_ = sequence.ownChunk;
  first_ = sequence.firstEvent;
  last_ = sequence.lastEvent;
  // The list now belongs to this object; leaving the sequence's pointers set would give the events
  // two owners.
  sequence.firstEvent = nullptr;
  sequence.lastEvent = nullptr;
  for (CObjectEvent* e = first_; e != nullptr; e = e->next) {
    Unindex(song, e);
    bytes_ += EventBytes(*e);
  }
}

void SequenceContent::GiveTo(CSong& song, CSequence& sequence) {
  // Assigns only the header part, so the sequence keeps its place in the song's list and its
  // window ids. It must come before the indexing below, which uses the restored track. The event
  // pointers are overwritten without freeing, so the sequence must be empty by then.
  static_cast<SequenceHeader&>(sequence) = header_;
  sequence.ownChunk = ownChunk_;
  sequence.firstEvent = first_;
  sequence.lastEvent = last_;
  for (CObjectEvent* e = first_; e != nullptr; e = e->next) song.IndexControllerEvent(e, sequence.track);
  first_ = nullptr;
  last_ = nullptr;
  bytes_ = 0;
}

// Cuts off the tail behind `last`, which must be an event of this sequence; null takes the whole
// list. The stored header is not set here, and AppendTo does not use it.
void SequenceContent::TakeEventsAfter(CSong& song, CSequence& sequence, CObjectEvent* last) {
  Free();
  CObjectEvent* first = last != nullptr ? last->next : sequence.firstEvent;
  if (first == nullptr) return;
  first_ = first;
  last_ = sequence.lastEvent;
  first->prev = nullptr;
  if (last != nullptr) {
    last->next = nullptr;
  } else {
    sequence.firstEvent = nullptr;
  }
  sequence.lastEvent = last;
  for (CObjectEvent* e = first_; e != nullptr; e = e->next) {
    Unindex(song, e);
    bytes_ += EventBytes(*e);
  }
}

void SequenceContent::AppendTo(CSong& song, CSequence& sequence) {
  // With nothing held, going on would set the sequence's last event to null and lose its tail.
  if (first_ == nullptr) return;
  for (CObjectEvent* e = first_; e != nullptr; e = e->next) song.IndexControllerEvent(e, sequence.track);
  first_->prev = sequence.lastEvent;
  if (sequence.lastEvent != nullptr) {
    sequence.lastEvent->next = first_;
  } else {
    sequence.firstEvent = first_;
  }
  sequence.lastEvent = last_;
  first_ = nullptr;
  last_ = nullptr;
  bytes_ = 0;
}

void SequenceContent::SwapWith(CSong& song, CSequence& sequence) {
  SequenceContent live;
  // The live content has to be moved out first, because GiveTo overwrites the event pointers.
  // After the swaps this object holds what the sequence had, and `live` is destroyed with an empty
  // list. A second call therefore restores the first state.
  live.TakeFrom(song, sequence);
  GiveTo(song, sequence);
  std::swap(header_, live.header_);
  std::swap(ownChunk_, live.ownChunk_);
  std::swap(first_, live.first_);
  std::swap(last_, live.last_);
  std::swap(bytes_, live.bytes_);
}

bool SequenceContent::SameAs(const CSequence& sequence, SelectionMarks marks) const {
  if (!SameHeader(header_, sequence, marks)) return false;
  const CObjectEvent* mine = first_;
  const CObjectEvent* theirs = sequence.firstEvent;
  for (; mine != nullptr && theirs != nullptr; mine = mine->next, theirs = theirs->next) {
    if (!SameEventFields(*mine, *theirs, marks)) return false;
  }
  // Both lists must run out together; otherwise one is merely the beginning of the other.
  return mine == nullptr && theirs == nullptr;
}
