/*
 * Stores track names, picks the label to show for a track and makes renaming undoable. RenameTrack
 * opens the history step, ChangeTrackName sets the name and adds the command to it, and Undo and
 * Redo both run through Exchange with the two names swapped.
 */
#include "model/track_names.h"

#include <memory>

#include "model/song.h"

const std::string& CSong::GetTrackName(int track) const {
  static const std::string kNone;
  return HasTrack(track) ? trackNames_[track] : kNone;
}

bool CSong::SetTrackName(int track, const std::string& name) {
  if (!HasTrack(track)) return false;
  trackNames_[track] = name.substr(0, kMaxTrackNameLength);
  return true;
}

std::string TrackLabel(const CSong& song, int track, int tick) {
  if (track < 0 || track >= kTrackCount) return std::string();
  const std::string& own = song.GetTrackName(track);
  if (!own.empty()) return own;
  char program[32] = {};
  song.GetInstrumentName(track, tick, program);
  return std::string(program);
}

bool ChangeTrackName(CSong& song, int track, const std::string& name) {
  if (track < 0 || track >= kTrackCount) return false;
  // A copy, because GetTrackName returns a reference to the very string SetTrackName overwrites.
  std::string before = song.GetTrackName(track);
  // Compared after the cut, so a longer name that shares its first 255 bytes with a present name
  // of that length counts as no change.
  if (!song.SetTrackName(track, name) || song.GetTrackName(track) == before) return false;
  song.history.AddCommand(std::make_unique<TrackNameChange>(track, std::move(before), song.GetTrackName(track)));
  return true;
}

bool RenameTrack(CSong& song, int track, const std::string& name) {
  EditStepScope step(song, "Nom de piste");
  if (!ChangeTrackName(song, track, name)) return false;
  song.SetModified();
  return true;
}

bool TrackNameChange::Exchange(CSong& song, const std::string& expected, const std::string& wanted) const {
  // Refuses to overwrite a name other than the one this edit left behind.
  if (song.GetTrackName(track_) != expected) return false;
  return song.SetTrackName(track_, wanted);
}
