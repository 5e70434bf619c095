/*
 * Undoes and redoes edits by exchanging what a command holds with what the song holds, so running
 * it once prepares it for the opposite direction. Sequences are found by counting along the song's
 * list and moved notes by counting along a sequence's events, because undo may rebuild these
 * objects at other addresses. An EditStep runs several commands as one, and their order matters,
 * since adding or removing sequences shifts the places that other commands count.
 */
#include "model/edit_commands.h"

#include <new>

#include "model/song.h"

void SequenceListChange::AddRecord(int beforeIndex, int afterIndex, std::unique_ptr<SequenceContent> other) {
  auto record = std::make_unique<Record>();
  record->beforeIndex = beforeIndex;
  record->afterIndex = afterIndex;
  // The content is never null from here on, so Bytes and Apply use it unchecked. For a sequence
  // the edit created it starts empty and is filled when undo removes that sequence.
  record->other = other ? std::move(other) : std::make_unique<SequenceContent>();
  records_.push_back(std::move(record));
}

size_t SequenceListChange::Bytes() const {
  size_t bytes = sizeof *this;
  for (const auto& record : records_) bytes += sizeof *record + record->other->Bytes();
  return bytes;
}

bool SequenceListChange::Apply(CSong& song, Direction direction) {
  const bool back = direction == kTowardsBefore;
  const int fromCount = back ? afterCount_ : beforeCount_;
  const int toCount = back ? beforeCount_ : afterCount_;
  SongLists& lists = *song.GetLists();

  std::vector<CSequence*> from;
  from.reserve(static_cast<size_t>(fromCount));
  for (CSequence* s = lists.sequenceHead; s != nullptr; s = s->next) from.push_back(s);
  // The count is a cheap test that the song is in the state this command expects; the recorded
  // places mean nothing in a list of another length.
  if (static_cast<int>(from.size()) != fromCount) return false;
  for (const auto& record : records_) {
    const int at = back ? record->afterIndex : record->beforeIndex;
    if (at >= fromCount) return false;
  }
  // Sequences that appear are made first: nothing has changed when one cannot be.
  std::vector<CSequence*> to(static_cast<size_t>(toCount), nullptr);
  // Kept by index, as `from` still holds the pointers of sequences deleted below and these must
  // not be followed.
  std::vector<char> leaving(static_cast<size_t>(fromCount), 0);
  for (const auto& record : records_) {
    const int fromIndex = back ? record->afterIndex : record->beforeIndex;
    const int toIndex = back ? record->beforeIndex : record->afterIndex;
    if (fromIndex >= 0 && toIndex < 0) leaving[static_cast<size_t>(fromIndex)] = 1;
    // A changed sequence stays the same object and only swaps its content, so new objects are made
    // just for those absent from the current list.
    if (fromIndex >= 0 || toIndex < 0) continue;
    if (toIndex >= toCount) return false;
    to[static_cast<size_t>(toIndex)] = new (std::nothrow) CSequence();
    if (to[static_cast<size_t>(toIndex)] == nullptr) {
      for (CSequence* made : to) delete made;
      return false;
    }
  }

  for (const auto& record : records_) {
    const int fromIndex = back ? record->afterIndex : record->beforeIndex;
    const int toIndex = back ? record->beforeIndex : record->afterIndex;
    if (fromIndex >= 0 && toIndex >= 0) {
      record->other->SwapWith(song, *from[static_cast<size_t>(fromIndex)]);
    } else if (toIndex >= 0) {
      record->other->GiveTo(song, *to[static_cast<size_t>(toIndex)]);
    }
  }
  // Sequences that disappear keep their content here; deleting them closes their editors.
  for (const auto& record : records_) {
    const int fromIndex = back ? record->afterIndex : record->beforeIndex;
    const int toIndex = back ? record->beforeIndex : record->afterIndex;
    if (fromIndex < 0 || toIndex >= 0) continue;
    CSequence* going = from[static_cast<size_t>(fromIndex)];
    record->other->TakeFrom(song, *going);
    song.DeleteSequence(going, 0);
  }
  // The staying sequences keep their order around the ones that came back.
  size_t slot = 0;
  // Slots already filled hold the new sequences, and each staying one takes the next free slot.
  // Undoing the removal of B from A, B, C starts with A, C and a new B in slot 1, so A goes to 0
  // and C to 2.
  for (size_t i = 0; i < from.size(); ++i) {
    if (leaving[i] != 0) continue;
    while (slot < to.size() && to[slot] != nullptr) ++slot;
    if (slot == to.size()) break;
    to[slot++] = from[i];
  }
  lists.sequenceHead = nullptr;
  lists.sequenceTail = nullptr;
  for (CSequence* s : to) {
    if (s == nullptr) continue;
    s->prev = lists.sequenceTail;
    s->next = nullptr;
    if (lists.sequenceTail != nullptr) {
      lists.sequenceTail->next = s;
    } else {
      lists.sequenceHead = s;
    }
    lists.sequenceTail = s;
  }
  return true;
}

void SequenceAppendChange::AddRecord(int index, const SequenceHeader& before, CObjectEvent* last) {
  auto record = std::make_unique<Record>();
  record->index = index;
  record->other = before;
  record->last = last;
  records_.push_back(std::move(record));
}

// Null when the list is too short for the place; Undo and Redo test this for every record before
// their first change.
CSequence* SequenceAppendChange::At(CSong& song, int index) const {
  CSequence* s = song.GetLists()->sequenceHead;
  for (int i = 0; s != nullptr && i < index; ++i) s = s->next;
  return s;
}

bool SequenceAppendChange::Undo(CSong& song) {
  for (const auto& record : records_) {
    if (At(song, record->index) == nullptr) return false;
  }
  for (const auto& record : records_) {
    CSequence& sequence = *At(song, record->index);
    // The events after `last` are cut off into the record, then the headers trade places, which
    // leaves the edit's header here for Redo. Only the SequenceHeader part of the sequence is
    // swapped.
    record->appended.TakeEventsAfter(song, sequence, record->last);
    std::swap(record->other, static_cast<SequenceHeader&>(sequence));
  }
  return true;
}

bool SequenceAppendChange::Redo(CSong& song) {
  for (const auto& record : records_) {
    if (At(song, record->index) == nullptr) return false;
  }
  for (const auto& record : records_) {
    CSequence& sequence = *At(song, record->index);
    std::swap(record->other, static_cast<SequenceHeader&>(sequence));
    record->appended.AppendTo(song, sequence);
  }
  return true;
}

size_t SequenceAppendChange::Bytes() const {
  size_t bytes = sizeof *this;
  for (const auto& record : records_) bytes += sizeof *record + record->appended.Bytes();
  return bytes;
}

bool NoteValuesChange::Exchange(CSong& song) {
  CSequence* sequence = song.GetLists()->sequenceHead;
  for (int i = 0; sequence != nullptr && i < sequenceIndex_; ++i) sequence = sequence->next;
  if (sequence == nullptr) return false;
  // Every place is found before anything changes: a song not in the expected state is left alone.
  std::vector<CObjectEventNote*> notes;
  notes.reserve(values_.size());
  // `place` and `e` advance together and are never reset, so one pass finds all the notes: places
  // 2 and 5 take five steps in total. This is why the values must be in ascending order.
  size_t place = 0;
  CObjectEvent* e = sequence->firstEvent;
  for (const Values& v : values_) {
    for (; e != nullptr && place < v.place; e = e->next) ++place;
    if (e == nullptr || e->GetStatus() != kStatusNote) return false;
    notes.push_back(static_cast<CObjectEventNote*>(e));
  }
  for (size_t i = 0; i < notes.size(); ++i) {
    Values& v = values_[i];
    CObjectEventNote& note = *notes[i];
    std::swap(v.tick, note.tick);
    std::swap(v.endTick, note.endTick);
    std::swap(v.note, note.note);
  }
  return true;
}

bool SongStateChange::Undo(CSong& song) {
  other_->SwapWith(song);
  return true;
}

bool SongStateChange::Redo(CSong& song) {
  other_->SwapWith(song);
  return true;
}

void EditStep::Add(std::unique_ptr<EditCommand> command) { commands_.push_back(std::move(command)); }

bool EditStep::Undo(CSong& song) {
  // The last command is undone first, so each meets the list it left: sequences the step made are
  // gone before appended events are located by place. The first refusal ends the loop.
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) {
    if (!(*it)->Undo(song)) return false;
  }
  return true;
}

bool EditStep::Redo(CSong& song) {
  for (auto& command : commands_) {
    if (!command->Redo(song)) return false;
  }
  return true;
}

size_t EditStep::Bytes() const {
  // The sum can differ after each undo or redo, as content moves between the commands and the
  // song.
  size_t bytes = sizeof *this + name_.size();
  for (const auto& command : commands_) bytes += command->Bytes();
  return bytes;
}
