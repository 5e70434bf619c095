#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/sequence_content.h"
#include "model/song_state_snapshot.h"

class CSong;

// One undoable change of the song. A command is made after its edit was done, holding what
// the song held before; undo and redo exchange that with what the song holds, so each costs
// about what the edit cost. Undo is called only on the state its edit left, redo only on the
// state undo left; a command that finds the song otherwise refuses (0) and changes nothing.
class EditCommand {
public:
  virtual ~EditCommand() = default;
  virtual bool Undo(CSong& song) = 0;
  virtual bool Redo(CSong& song) = 0;
  // Memory held for the state that is not in the song.
  virtual size_t Bytes() const = 0;
};

// Sequences that appeared, disappeared or changed content. Sequences are found by their place
// in the song's list, which keeps creation order: the places are those of the list before the
// edit (for disappeared and changed ones) and after it (for appeared and changed ones).
class SequenceListChange final : public EditCommand {
public:
  struct Record {
    int beforeIndex = -1;  // −1: the sequence did not exist before the edit
    int afterIndex = -1;   // −1: the edit removed it
    // The content on the side that is not in the song (empty when the sequence is absent there).
    std::unique_ptr<SequenceContent> other;
  };

  SequenceListChange(int beforeCount, int afterCount) : beforeCount_(beforeCount), afterCount_(afterCount) {}
  // Records are added in any order; `other` null is an empty content.
  void AddRecord(int beforeIndex, int afterIndex, std::unique_ptr<SequenceContent> other = nullptr);
  bool Empty() const { return records_.empty(); }

  bool Undo(CSong& song) override { return Apply(song, kTowardsBefore); }
  bool Redo(CSong& song) override { return Apply(song, kTowardsAfter); }
  size_t Bytes() const override;

private:
  enum Direction { kTowardsBefore, kTowardsAfter };
  bool Apply(CSong& song, Direction direction);

  int beforeCount_;
  int afterCount_;
  std::vector<std::unique_ptr<Record>> records_;
};

// Events appended at the tails of existing sequences, and their changed headers (an import
// into a song with content). Sequences are found by their place in the list before the edit;
// the command runs while the list has that length (before the sequences the edit made are
// added on redo, after they are removed on undo).
class SequenceAppendChange final : public EditCommand {
public:
  // `last` is the sequence's last event before the edit (null when it had none); it stays in
  // the sequence through every later undo and redo, which run in order.
  void AddRecord(int index, const SequenceHeader& before, CObjectEvent* last);
  bool Empty() const { return records_.empty(); }
  bool Undo(CSong& song) override;
  bool Redo(CSong& song) override;
  size_t Bytes() const override;

private:
  struct Record {
    int index = 0;
    SequenceHeader other{};  // the header that is not in the song
    CObjectEvent* last = nullptr;
    SequenceContent appended;  // the appended events while undone
  };
  CSequence* At(CSong& song, int index) const;

  std::vector<std::unique_ptr<Record>> records_;
};

// New times and pitches of some notes of one sequence, whose list kept its order (a note drag or
// resize in the matrix editor). The notes are found by their place in the sequence, which
// stays valid when a later step's undo brings back copies of the events in place of them;
// the sequence by its place in the song's list. Undo and redo exchange the values kept here
// with the notes' own, so the step holds a few bytes per note whatever the sequence's size.
class NoteValuesChange final : public EditCommand {
public:
  struct Values {
    size_t place = 0;  // among the sequence's events
    int32_t tick = 0;
    int32_t endTick = 0;
    uint8_t note = 0;
  };
  // `values`: the notes' values that are not in the song, in ascending places.
  NoteValuesChange(int sequenceIndex, std::vector<Values> values)
      : sequenceIndex_(sequenceIndex), values_(std::move(values)) {}
  bool Undo(CSong& song) override { return Exchange(song); }
  bool Redo(CSong& song) override { return Exchange(song); }
  size_t Bytes() const override { return sizeof *this + values_.size() * sizeof(Values); }

private:
  bool Exchange(CSong& song);
  int sequenceIndex_;
  std::vector<Values> values_;
};

// The song-wide state (see SongStateSnapshot) before the edit.
class SongStateChange final : public EditCommand {
public:
  explicit SongStateChange(std::unique_ptr<SongStateSnapshot> before) : other_(std::move(before)) {}
  bool Undo(CSong& song) override;
  bool Redo(CSong& song) override;
  size_t Bytes() const override { return other_->Bytes(); }

private:
  std::unique_ptr<SongStateSnapshot> other_;
};

// The commands of one user gesture, undone in reverse order and redone in order.
class EditStep {
public:
  explicit EditStep(std::string name) : name_(std::move(name)) {}
  void Add(std::unique_ptr<EditCommand> command);
  bool Empty() const { return commands_.empty(); }
  bool Undo(CSong& song);
  bool Redo(CSong& song);
  size_t Bytes() const;
  const std::string& Name() const { return name_; }
  // Whether the gesture marked the song modified (mixer and locator moves do not).
  void SetMarksModified(int marks) { marksModified_ = marks; }
  bool MarksModified() const { return marksModified_ != 0; }

private:
  std::string name_;
  int marksModified_ = 1;
  std::vector<std::unique_ptr<EditCommand>> commands_;
};
