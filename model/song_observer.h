#pragma once

// What the song tells the layer above it. The shell installs one with CSong::SetObserver;
// the song works without one (tests, the command-line tool).
class SongObserver {
public:
  virtual ~SongObserver() = default;
  // The modified or project flags changed: the menu must be recomputed.
  virtual void UpdateMenuState() = 0;
  // A sequence that is being deleted had this editor window (multiple-document child id) open.
  virtual void CloseEditorWindow(int windowId) = 0;
};
