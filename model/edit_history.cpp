#include "model/edit_history.h"

#include <algorithm>
#include <cstring>

#include "model/song.h"

// What a gesture in progress has noted so far.
struct EditHistory::OpenStep {
  std::string name;
  std::unique_ptr<SongStateSnapshot> state;
  bool stateCopied = false;
  std::vector<const CSequence*> before;  // the sequence list at the start
  std::unordered_map<const CSequence*, int> beforeIndex;
  // Content of touched and removed sequences of the starting list, by their address then.
  std::unordered_map<const CSequence*, std::unique_ptr<SequenceContent>> kept;
  std::unordered_map<const CSequence*, int> removed;  // those deleted through RemoveSequence
  struct Tail {
    SequenceHeader header;
    CObjectEvent* last;
  };
  std::unordered_map<const CSequence*, Tail> tails;  // sequences the gesture only appends to
  // Sequences whose selected notes only move or change length: the notes, their places and
  // their values at the start.
  struct NoteStart {
    const CObjectEventNote* note;
    NoteValuesChange::Values values;
  };
  struct NoteEdit {
    SequenceHeader header;
    CObjectEvent* first;
    CObjectEvent* last;
    std::vector<NoteStart> notes;
  };
  std::unordered_map<const CSequence*, NoteEdit> noteEdits;
  std::vector<std::unique_ptr<EditCommand>> commands;  // made by the gesture itself
  int marked = 0;                                      // the edits marked the song modified
  bool failed = false;                                 // a copy could not be made: the step cannot be undone
};

EditHistory::EditHistory() = default;
EditHistory::~EditHistory() = default;

void EditHistory::BeginStep(const CSong& song, const char* name) {
  if (depth_++ > 0) return;
  open_ = std::make_unique<OpenStep>();
  open_->name = name != nullptr ? name : "";
  open_->state = std::make_unique<SongStateSnapshot>();
  open_->stateCopied = open_->state->CopyFrom(song);
  if (!open_->stateCopied) open_->failed = true;
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    open_->beforeIndex[s] = static_cast<int>(open_->before.size());
    open_->before.push_back(s);
  }
}

void EditHistory::TouchSequence(const CSequence* sequence) {
  if (!open_ || sequence == nullptr) return;
  // Sequences made within the step need no copy: undo removes them whole.
  if (open_->beforeIndex.count(sequence) == 0 || open_->kept.count(sequence) != 0) return;
  auto copy = std::make_unique<SequenceContent>();
  if (!copy->CopyFrom(*sequence)) open_->failed = true;
  open_->kept[sequence] = std::move(copy);
}

void EditHistory::TouchSelectedNotes(const CSequence* sequence) {
  if (!open_ || sequence == nullptr) return;
  if (open_->beforeIndex.count(sequence) == 0 || open_->kept.count(sequence) != 0 ||
      open_->noteEdits.count(sequence) != 0)
    return;
  OpenStep::NoteEdit& edit = open_->noteEdits[sequence];
  edit.header = static_cast<const SequenceHeader&>(*sequence);
  edit.first = sequence->firstEvent;
  edit.last = sequence->lastEvent;
  size_t place = 0;
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next, ++place) {
    if (e->GetStatus() != kStatusNote) continue;
    const auto* note = static_cast<const CObjectEventNote*>(e);
    if (note->selected == 0) continue;
    edit.notes.push_back({note, {place, note->tick, note->endTick, note->note}});
  }
}

void EditHistory::TouchSelectedSequences(const CSong& song) {
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s->selected != 0) TouchSequence(s);
  }
}

void EditHistory::NoteAppendsToAllSequences(const CSong& song) {
  if (!open_) return;
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    open_->tails[s] = OpenStep::Tail{static_cast<const SequenceHeader&>(*s), s->lastEvent};
  }
}

void EditHistory::TouchSelectedTracks(const CSong& song) {
  int tracks[kTrackCount] = {};
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s->selected != 0 && s->track >= 0 && s->track < kTrackCount) tracks[s->track] = 1;
  }
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s->track >= 0 && s->track < kTrackCount && (tracks[s->track] != 0)) TouchSequence(s);
  }
}

void EditHistory::RemoveSequence(CSong& song, CSequence* sequence) {
  if (sequence == nullptr) return;
  if (!open_ || open_->beforeIndex.count(sequence) == 0) {
    // Not part of a step (or made within it): nothing to keep.
    song.DeleteSequence(sequence, 1);
    return;
  }
  auto& slot = open_->kept[sequence];
  // A touched copy is older than the live content and is the one undo must bring back.
  if (!slot) {
    slot = std::make_unique<SequenceContent>();
    slot->TakeFrom(song, *sequence);
  }
  open_->removed[sequence] = 1;
  song.DeleteSequence(sequence, 1);
}

bool EditHistory::DeleteSelectedSequences(CSong& song) {
  BeginStep(song, "Supprimer");
  bool deleted = false;
  for (CSequence* s = song.GetLists()->sequenceHead; s != nullptr;) {
    CSequence* following = s->next;
    if (s->selected != 0) {
      RemoveSequence(song, s);
      deleted = true;
    }
    s = following;
  }
  if (deleted) song.SetModified();
  EndStep(song);
  return deleted;
}

void EditHistory::AddCommand(std::unique_ptr<EditCommand> command) {
  if (open_ && command && !replaying_) open_->commands.push_back(std::move(command));
}

bool EditHistory::EndStep(CSong& song) {
  if (depth_ == 0) return false;
  if (--depth_ > 0) return false;
  song.NoteChange();  // a gesture that kept no step may still have changed the selection
  std::unique_ptr<OpenStep> open = std::move(open_);

  std::vector<const CSequence*> after;
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) after.push_back(s);
  auto list =
      std::make_unique<SequenceListChange>(static_cast<int>(open->before.size()), static_cast<int>(after.size()));
  auto appends = std::make_unique<SequenceAppendChange>();
  std::vector<std::unique_ptr<NoteValuesChange>> noteChanges;
  std::unordered_map<const CSequence*, int> stayed;
  // Selection alone is no edit, but a step brings back the selection it began with.
  bool edited = false;
  for (size_t i = 0; i < after.size(); ++i) {
    const CSequence* s = after[i];
    const int at = static_cast<int>(i);
    const auto before = open->beforeIndex.find(s);
    // An address given back by a removed sequence and taken by a new one is a new sequence.
    if (before == open->beforeIndex.end() || open->removed.count(s) != 0) {
      list->AddRecord(-1, at);
      edited = true;
      continue;
    }
    stayed[s] = 1;
    const auto tail = open->tails.find(s);
    if (tail != open->tails.end() && open->kept.count(s) == 0) {
      const SequenceHeader& was = tail->second.header;
      if (s->lastEvent != tail->second.last ||
          std::memcmp(&was, static_cast<const SequenceHeader*>(s), sizeof was) != 0) {
        appends->AddRecord(before->second, was, tail->second.last);
        edited = true;
      }
      continue;
    }
    auto kept = open->kept.find(s);
    const auto noteEdit = open->noteEdits.find(s);
    if (kept == open->kept.end() && noteEdit != open->noteEdits.end()) {
      const OpenStep::NoteEdit& was = noteEdit->second;
      // Only the notes' values may have changed: the list and the header are as they were.
      if (s->firstEvent != was.first || s->lastEvent != was.last ||
          std::memcmp(&was.header, static_cast<const SequenceHeader*>(s), sizeof was.header) != 0) {
        open->failed = true;
        continue;
      }
      std::vector<NoteValuesChange::Values> changed;
      for (const OpenStep::NoteStart& start : was.notes) {
        const CObjectEventNote& note = *start.note;
        if (note.tick != start.values.tick || note.endTick != start.values.endTick || note.note != start.values.note)
          changed.push_back(start.values);
      }
      if (!changed.empty()) {
        noteChanges.push_back(std::make_unique<NoteValuesChange>(before->second, std::move(changed)));
        edited = true;
      }
      continue;
    }
    if (kept == open->kept.end()) continue;
    // Compared without the marks first: an edit usually differs early, a click not at all.
    if (!kept->second->SameAs(*s)) {
      edited = true;
    } else if (kept->second->SameAs(*s, SelectionMarks::kCompared)) {
      continue;
    }
    list->AddRecord(before->second, at, std::move(kept->second));
  }
  for (size_t i = 0; i < open->before.size(); ++i) {
    const CSequence* s = open->before[i];
    if (stayed.count(s) != 0) continue;
    auto kept = open->kept.find(s);
    if (kept == open->kept.end() || !kept->second) {
      // Deleted without its content kept (an edit outside the history's reach).
      open->failed = true;
      break;
    }
    list->AddRecord(static_cast<int>(i), -1, std::move(kept->second));
    edited = true;
  }

  if (open->failed) {
    // What this gesture did cannot be taken back, nor can anything before it.
    Clear();
    MarkChangedOutside();
    song.HistoryChanged();
    return false;
  }
  auto step = std::make_unique<EditStep>(open->name);
  if (!open->state->SameAs(song)) step->Add(std::make_unique<SongStateChange>(std::move(open->state)));
  // Appends are undone after the sequences the step made are gone, and redone before they
  // come back: the places they hold are those of the list before the step.
  if (!appends->Empty()) step->Add(std::move(appends));
  // Notes are found by their places in sequences that stay where they were.
  for (auto& change : noteChanges) step->Add(std::move(change));
  if (edited || !step->Empty()) step->Add(std::move(list));
  for (auto& command : open->commands) step->Add(std::move(command));
  if (step->Empty()) return false;
  // The edits themselves set the modified flag as they always do (mixer and locator moves do
  // not); the step remembers whether they did, for undo and redo.
  step->SetMarksModified(open->marked);
  Push(std::move(step));
  song.HistoryChanged();
  return true;
}

void EditHistory::EndOpenSteps(CSong& song) {
  while (depth_ > 0) EndStep(song);
}

EditStepScope::EditStepScope(CSong& song, const char* name) : song_(song) { song.history.BeginStep(song, name); }
EditStepScope::~EditStepScope() { song_.history.EndStep(song_); }
EditHistory& EditStepScope::History() { return song_.history; }

void EditHistory::Push(std::unique_ptr<EditStep> step) {
  // A new step ends the undone ones; a saved state among them cannot come back.
  while (steps_.size() > position_) steps_.pop_back();
  if (saved_ > static_cast<long>(position_)) saved_ = -1;
  steps_.push_back(std::move(step));
  ++position_;
  Trim();
}

void EditHistory::DropRedoSteps() {
  while (steps_.size() > position_) steps_.pop_back();
  if (saved_ > static_cast<long>(position_)) saved_ = -1;
  Trim();
}

void EditHistory::Trim() {
  // What a step holds moves between it and the song as it is undone and redone: count anew.
  bytes_ = 0;
  for (const auto& step : steps_) bytes_ += step->Bytes();
  while (steps_.size() > 1 && (steps_.size() > stepLimit_ || bytes_ > byteBudget_)) DropOldest();
}

void EditHistory::DropOldest() {
  bytes_ -= steps_.front()->Bytes();
  steps_.pop_front();
  if (position_ > 0) --position_;
  if (saved_ >= 0) --saved_;
  // saved_ at −1 now means the saved state was before the dropped step: out of reach.
}

std::string EditHistory::UndoName() const { return CanUndo() ? steps_[position_ - 1]->Name() : std::string(); }
std::string EditHistory::RedoName() const { return CanRedo() ? steps_[position_]->Name() : std::string(); }

bool EditHistory::Undo(CSong& song) {
  if (!CanUndo() || depth_ > 0) return false;
  replaying_ = true;
  const bool done = steps_[position_ - 1]->Undo(song);
  if (done) --position_;
  replaying_ = false;
  Trim();
  FollowSavedStep(song, done);
  return done;
}

bool EditHistory::Redo(CSong& song) {
  if (!CanRedo() || depth_ > 0) return false;
  replaying_ = true;
  const bool done = steps_[position_]->Redo(song);
  if (done) ++position_;
  replaying_ = false;
  Trim();
  FollowSavedStep(song, done);
  return done;
}

void EditHistory::FollowSavedStep(CSong& song, bool replayed) {
  if (!replayed) {
    Clear();
    MarkChangedOutside();
  }
  // Modified when a step between the saved state and here marked the song.
  bool modified = saved_ < 0;
  if (!modified) {
    const size_t from = std::min(static_cast<size_t>(saved_), position_);
    const size_t to = std::max(static_cast<size_t>(saved_), position_);
    for (size_t i = from; i < to && i < steps_.size() && !modified; ++i) modified = steps_[i]->MarksModified();
  }
  replaying_ = true;
  song.SetModified(static_cast<int>(modified));
  replaying_ = false;
  song.HistoryChanged();
}

void EditHistory::Clear() {
  steps_.clear();
  position_ = 0;
  saved_ = 0;
  bytes_ = 0;
  depth_ = 0;
  open_.reset();
}

void EditHistory::MarkSaved() {
  if (!replaying_) saved_ = static_cast<long>(position_);
}

void EditHistory::MarkChangedOutside() {
  if (replaying_) return;
  if (open_) {
    open_->marked = 1;
  } else {
    saved_ = -1;
  }
}

void EditHistory::SetLimits(size_t stepLimit, size_t byteBudget) {
  stepLimit_ = stepLimit > 0 ? stepLimit : 1;
  byteBudget_ = byteBudget;
  Trim();
}
