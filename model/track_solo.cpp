// Solo: which tracks the listener singles out, and what that leaves silent.
#include "model/shared_word.h"
#include "model/song.h"

int CSong::GetTrackSolo(int track) const { return HasTrack(track) ? LoadSharedWord(trackSolo[track]) : 0; }

void CSong::ToggleTrackSolo(int track) {
  if (!HasTrack(track)) return;
  StoreSharedWord(trackSolo[track], GetTrackSolo(track) != 0 ? 0 : 1);
}

void CSong::ClearTrackSolos() {
  for (int32_t& solo : trackSolo) StoreSharedWord(solo, 0);
}

// Mute wins over solo. With only track 2 soloed and nothing muted, track 2 sounds and the others
// are silent; with no solo at all, mutes alone decide.
bool CSong::IsTrackSilenced(int track) const {
  if (!HasTrack(track)) return false;
  if (GetTrackMute(track) != 0) return true;
  if (GetTrackSolo(track) != 0) return false;
  for (const int32_t& solo : trackSolo) {
    if (LoadSharedWord(solo) != 0) return true;
  }
  return false;
}
