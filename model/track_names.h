#pragma once
// Track names: a track's own name, taken from an imported file's chunk or typed by the user, in
// Windows-1252 bytes; a track without one is shown by the name of its program. The song holds
// them (CSong::GetTrackName, SetTrackName in track_names.cpp); renaming is one undoable edit.
#include <cstddef>
#include <string>
#include <utility>

#include "model/edit_commands.h"

class CSong;

constexpr int kMaxTrackNameLength = 255;  // bytes; a longer name is cut

// What names the track in the views: its own name, else the name of the program in effect on it
// at `tick`. Empty outside 0–15.
std::string TrackLabel(const CSong& song, int track, int tick);

// Gives the track the name (cut to kMaxTrackNameLength; empty takes it away). Inside an open
// step of the song's history the step takes the change back; the song is not marked modified
// (an importer's caller does that). 1 when the name changed.
bool ChangeTrackName(CSong& song, int track, const std::string& name);
// The user's renaming: ChangeTrackName as one undo step that marks the song modified.
bool RenameTrack(CSong& song, int track, const std::string& name);

// One track's name before and after an edit.
class TrackNameChange final : public EditCommand {
public:
  TrackNameChange(int track, std::string before, std::string after)
      : track_(track), before_(std::move(before)), after_(std::move(after)) {}
  bool Undo(CSong& song) override { return Exchange(song, after_, before_); }
  bool Redo(CSong& song) override { return Exchange(song, before_, after_); }
  size_t Bytes() const override { return sizeof *this + before_.size() + after_.size(); }

private:
  bool Exchange(CSong& song, const std::string& expected, const std::string& wanted) const;

  int track_;
  std::string before_;
  std::string after_;
};
