// The song's sequence list and the event lists inside sequences.
#include <cstdio>
#include <cstring>
#include <new>

#include "model/event_clone.h"
#include "model/intrusive_list.h"
#include "model/song.h"

namespace {

// Copies at most 255 characters and terminates; `destination` holds 256 bytes.
void CopyName(char* destination, const char* source) {
  // The length is bounded before copying, so a source without a terminator in its first 255 bytes
  // is cut there.
  const size_t n = strnlen(source, kMaxSequenceNameLength);
  std::memmove(destination, source, n);
  destination[n] = '\0';
}

// The low four bits of a MIDI channel status byte carry the channel; event statuses here must have
// them zero.
bool IsChannelStatus(int status) { return status >= kStatusNote && status <= kStatusPitchBend && (status & 0x0F) == 0; }

}  // namespace

// ---- Sequence list ----------------------------------------------------------------

CSequence* CSong::AddSequence(const SequenceHeader& header) {
  // Checked before allocating, so null means either a track the song lacks or a failed allocation.
  // The modified flag is left to callers such as SplitSequence.
  if (!HasTrack(header.track)) return nullptr;
  auto* sequence = new (std::nothrow) CSequence();
  if (sequence == nullptr) return nullptr;
  sequence->track = header.track;
  sequence->startTick = header.startTick;
  sequence->endTick = header.endTick;
  sequence->selected = header.selected;
  sequence->takeFlag = header.takeFlag;
  CopyName(sequence->name, header.name);
  ListAppend(lists.sequenceHead, lists.sequenceTail, sequence);
  return sequence;
}

CSequence* CSong::DuplicateSequence(CSequence* sequence) {
  if (sequence == nullptr) return nullptr;
  auto* copy = new (std::nothrow) CSequence();
  if (copy == nullptr) return nullptr;
  // Only the stored header is copied; window numbers and list links keep their defaults, so the
  // copy starts with no open editor.
  static_cast<SequenceHeader&>(*copy) = static_cast<const SequenceHeader&>(*sequence);
  // A name that already begins with the prefix is kept, so prefixes do not pile up: "Bass" becomes
  // "Copie Bass", and a copy of that is again "Copie Bass".
  if (std::strncmp(sequence->name, "Copie", 5) != 0) {
    // "Copie <name>", cut to 255 characters.
    static const char kPrefix[] = "Copie ";
    const size_t prefix = sizeof kPrefix - 1;
    // The six prefix characters leave room for 249 of the original name, which with the terminator
    // fills the 256 bytes exactly.
    const size_t n = strnlen(sequence->name, kMaxSequenceNameLength - prefix);
    std::memcpy(copy->name, kPrefix, prefix);
    std::memcpy(copy->name + prefix, sequence->name, n);
    copy->name[prefix + n] = '\0';
  } else {
    CopyName(copy->name, sequence->name);
  }
  ListAppend(lists.sequenceHead, lists.sequenceTail, copy);
  CopyEvents(copy, sequence);
  return copy;
}

void CSong::DeleteSequence(CSequence* sequence, int freeEvents) {
  if (sequence == nullptr) return;
  // Only a sequence of this song's list may be unlinked.
  CSequence* member = lists.sequenceHead;
  while (member != nullptr && member != sequence) member = member->next;
  if (member == nullptr) return;

  // Cleared before the record goes, since the move and resize tools read through this pointer.
  if (currentSequence == sequence) currentSequence = nullptr;
  ListUnlink(lists.sequenceHead, lists.sequenceTail, sequence);
  // Read both identifiers first: closing a window may clear the one it belonged to.
  const int matrixWindow = sequence->matrixWindowId;
  // Not const, because closing the matrix window can shift this number. With matrix window 2 and
  // list window 5, the list window has become 4 by the time it is closed.
  int listWindow = sequence->listWindowId;
  if (matrixWindow != 0 && observer_ != nullptr) observer_->CloseEditorWindow(matrixWindow);
  if (listWindow != 0) {
    // The record has left the list, so closing the matrix window did not renumber it.
    if (matrixWindow > 0 && matrixWindow < listWindow) --listWindow;
    if (observer_ != nullptr) observer_->CloseEditorWindow(listWindow);
  }
  // Zero is for callers that have handed the events on, as MergeWithNext does; freeing them here
  // would destroy the events of the surviving sequence.
  if (freeEvents != 0) FreeSequenceEvents(sequence);
  delete sequence;
}

void CSong::DeselectAll() {
  for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) s->selected = 0;
}

// The last matching sequence in the list ends up current. On a track without sequences the
// selection is emptied but currentSequence stays as it was.
void CSong::SelectTrackSequences(int track) {
  DeselectAll();
  if (!HasTrack(track)) return;
  for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) {
    if (s->track != track) continue;
    s->selected = 1;
    currentSequence = s;
  }
}

CSequence* CSong::FirstSelectedSequence() const {
  for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) {
    if (s->selected != 0) return s;
  }
  return nullptr;
}

void CSong::OnEditorClosed(int windowId) {
  for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) {
    // Window numbers above the closed one move down by one. After window 2 closes, 5 becomes 4,
    // while 1 and the 0 for no window stay.
    if (s->matrixWindowId > windowId) --s->matrixWindowId;
    if (s->listWindowId > windowId) --s->listWindowId;
  }
}

// ---- Events of a sequence -------------------------------------------------------------

namespace {
// Shared by all Add functions: the event starts at the sequence's first tick, and its remaining
// fields keep their constructor values. Null means no sequence or no memory, with nothing linked.
template <class Event>
Event* AppendNew(CSequence* sequence) {
  if (sequence == nullptr) return nullptr;
  auto* event = new (std::nothrow) Event();
  if (event == nullptr) return nullptr;
  event->tick = sequence->startTick;
  ListAppend(sequence->firstEvent, sequence->lastEvent, event);
  return event;
}
}  // namespace

CObjectEventNote* CSong::AddNote(CSequence* sequence) {
  auto* note = AppendNew<CObjectEventNote>(sequence);
  if (note != nullptr) {
    // By default the note fills the sequence from start to end; CreateNoteAt overwrites these
    // values with the clicked position.
    note->endTick = sequence->endTick;
    note->note = 36;
    note->velocity = 100;
    note->selected = 0;
  }
  return note;
}

CObjectEventKeyAfterTouch* CSong::AddKeyPressure(CSequence* sequence) {
  return AppendNew<CObjectEventKeyAfterTouch>(sequence);
}
// The new event is linked but not yet in the controller index; IndexControllerEvent has to be
// called for that, as CopyEvents does for its copies.
CObjectEventControlChange* CSong::AddControlChange(CSequence* sequence) {
  return AppendNew<CObjectEventControlChange>(sequence);
}
CObjectEventProgramChange* CSong::AddProgramChange(CSequence* sequence) {
  return AppendNew<CObjectEventProgramChange>(sequence);
}
CObjectEventChannelPressure* CSong::AddChannelPressure(CSequence* sequence) {
  return AppendNew<CObjectEventChannelPressure>(sequence);
}
CObjectEventPitchBend* CSong::AddPitchBend(CSequence* sequence) { return AppendNew<CObjectEventPitchBend>(sequence); }

void CSong::DeleteEvent(CObjectEvent* event, CSequence* sequence) {
  if (event == nullptr || sequence == nullptr) return;
  // An event at an end of its list must be at that end of this sequence, or unlinking
  // would corrupt this sequence's head or tail (checked in constant time: editors delete
  // many events in a row).
  if ((event->prev == nullptr) != (sequence->firstEvent == event)) return;
  // The same test for the tail. Events in the middle of a list pass both tests, so the caller must
  // name the right sequence for them.
  if ((event->next == nullptr) != (sequence->lastEvent == event)) return;
  ListUnlink(sequence->firstEvent, sequence->lastEvent, event);
  // Must precede the delete, because the index entry is found through the event.
  UnindexControllerEvent(IndexEntryOf(event));
  delete event;
}

void CSong::FreeSequenceEvents(CSequence* sequence) {
  if (sequence == nullptr) return;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr;) {
    CObjectEvent* following = e->next;
    // Links are not repaired one by one since the whole list goes; each entry leaves the index
    // before its event is destroyed, and the ends are reset after the loop.
    UnindexControllerEvent(IndexEntryOf(e));
    delete e;
    e = following;
  }
  sequence->firstEvent = nullptr;
  sequence->lastEvent = nullptr;
}

int CSong::CopyEvents(CSequence* destination, const CSequence* source) {
  // Copying a sequence onto itself is refused: the walk would keep meeting the events it had just
  // appended.
  if (destination == nullptr || source == nullptr || destination == source) return 0;
  int copied = 0;
  for (const CObjectEvent* e = source->firstEvent; e != nullptr; e = e->next) {
    if (!IsChannelStatus(e->GetStatus())) continue;
    CObjectEvent* copy = CloneChannelEvent(e);
    // Copies made before a failed allocation stay in the destination, so 0 does not mean it is
    // unchanged. It is also the answer when there was nothing to copy.
    if (copy == nullptr) return 0;
    ListAppend(destination->firstEvent, destination->lastEvent, copy);
    const int status = copy->GetStatus();
    // Only these two kinds are indexed, under the destination's track, which may differ from the
    // source's.
    if (status == kStatusControlChange || status == kStatusProgramChange) {
      IndexControllerEvent(copy, destination->track);
    }
    copied = 1;
  }
  return copied;
}
