#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/edit_commands.h"

class CSequence;
class CSong;

// The song's undo history: one step per user gesture, each made of edit commands.
//
// A gesture that edits the song is bracketed by BeginStep and EndStep. BeginStep notes the
// song-wide state and the sequence list; before a sequence's content changes, the gesture
// touches it (a copy of that one sequence is kept), and a sequence is deleted through
// RemoveSequence (its events are moved here, not copied). EndStep keeps what changed as one
// step, or nothing when the gesture changed nothing. Brackets nest: only the outermost counts.
//
// The history is bounded by a step count and a memory budget; the oldest steps go first, the
// newest always stays. It remembers the step at which the song was last saved, so undoing
// back to it leaves the song unmodified.
class EditHistory {
public:
  static constexpr size_t kDefaultStepLimit = 200;
  static constexpr size_t kDefaultByteBudget = size_t{256} << 20;

  EditHistory();
  ~EditHistory();
  EditHistory(const EditHistory&) = delete;
  EditHistory& operator=(const EditHistory&) = delete;

  // ---- Recording a gesture ------------------------------------------------------------
  void BeginStep(const CSong& song, const char* name);
  // Keeps a copy of the sequence as it is, the first time it is touched within the step.
  void TouchSequence(const CSequence* sequence);
  void TouchSelectedSequences(const CSong& song);
  // The gesture changes only the times and pitches of the notes of the sequence that are
  // selected now (a note drag or resize): their values are kept instead of a copy of the
  // sequence. A sequence touched whole in the same step is kept whole.
  void TouchSelectedNotes(const CSequence* sequence);
  // Notes the header and the last event of every sequence: the gesture only appends events
  // and changes headers (an import), so undo cuts the tails off instead of keeping copies.
  void NoteAppendsToAllSequences(const CSong& song);
  // Every sequence on the tracks of the selected ones (what gluing may absorb).
  void TouchSelectedTracks(const CSong& song);
  // Deletes the sequence like CSong::DeleteSequence, keeping its events for undo.
  void RemoveSequence(CSong& song, CSequence* sequence);
  // Deletes every selected sequence (the arrangement's eraser and Delete key). 1 when any was.
  bool DeleteSelectedSequences(CSong& song);
  // Keeps a command the gesture made for a change the step does not note by itself (one outside
  // the song-wide state and the sequences); it is undone before them and redone after them.
  // Without an open step (or while replaying) the command is dropped.
  void AddCommand(std::unique_ptr<EditCommand> command);
  // Ends the step. 1 when a step was kept; 0 when nothing changed (or the step is still open).
  bool EndStep(CSong& song);
  bool Recording() const { return depth_ > 0; }
  // Ends every open bracket: the end of a drag, however the press began.
  void EndOpenSteps(CSong& song);

  // ---- Undo and redo --------------------------------------------------------------------
  bool CanUndo() const { return position_ > 0; }
  bool CanRedo() const { return position_ < steps_.size(); }
  // Names of the steps undo and redo would take (empty when none).
  std::string UndoName() const;
  std::string RedoName() const;
  // Takes back (or does again) one step and sets the song's modified flag: clear at the saved
  // step, set when a step between it and here marked the song modified. 0 when there is none, or when the song was not
  // in the state the step expects: the history is then dropped and the song left as it is.
  bool Undo(CSong& song);
  bool Redo(CSong& song);
  // Forgets the steps undo took back, as a new step would: a preview withdrawn is no step to
  // do again.
  void DropRedoSteps();

  // ---- State ----------------------------------------------------------------------------
  // Forgets every step (new, opened or closed song).
  void Clear();
  // The song was saved (or is unmodified) here.
  void MarkSaved();
  // The song was marked modified: inside a step, the step notes it; outside any step the song
  // was changed behind the history's back, and no step matches a saved file any more.
  void MarkChangedOutside();
  size_t StepCount() const { return steps_.size(); }
  // Memory the steps hold for the states that are not in the song.
  size_t Bytes() const { return bytes_; }
  void SetLimits(size_t stepLimit, size_t byteBudget);

private:
  struct OpenStep;
  void Push(std::unique_ptr<EditStep> step);
  void FollowSavedStep(CSong& song, bool replayed);
  void Trim();
  void DropOldest();

  std::deque<std::unique_ptr<EditStep>> steps_;
  size_t position_ = 0;  // steps before it are done, the others undone
  long saved_ = 0;       // position of the saved state, −1 when no step reaches it
  size_t bytes_ = 0;
  size_t stepLimit_ = kDefaultStepLimit;
  size_t byteBudget_ = kDefaultByteBudget;
  int depth_ = 0;
  bool replaying_ = false;
  std::unique_ptr<OpenStep> open_;
};

// Brackets one gesture that is a single call: the step begins with the scope and ends with it.
class EditStepScope {
public:
  EditStepScope(CSong& song, const char* name);
  ~EditStepScope();
  EditStepScope(const EditStepScope&) = delete;
  EditStepScope& operator=(const EditStepScope&) = delete;
  EditHistory& History();

private:
  CSong& song_;
};
