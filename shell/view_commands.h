#pragma once
// The " Vue " commands that are not the song's own: following playback and zooming the
// arrangement to the whole song.
struct FrameMenu;

// Switches " Suivre la lecture ", checks its item to match and keeps the choice in the settings file.
void ToggleFollowPlayback(const FrameMenu& menu);
// Zooms the open arrangement window so the whole song fits its width (nothing when none is open).
void ZoomArrangementToFit();
