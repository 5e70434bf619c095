#pragma once
// The frame's keys beside its menu shortcuts: the transport (Space play/stop, Home go to start,
// R record), the child windows (Ctrl+F6 / Ctrl+Tab next, Ctrl+Shift+F6 / Ctrl+Shift+Tab
// previous, Ctrl+F4 close the active one) and F10 to open the menu bar.
class MainFrame;
class QMdiArea;
class QMenuBar;

// The transport keys act on the command block's engine and song, like its buttons; each does
// nothing while no project is open. They are application-wide (the command block is a window
// of its own) but a text field keeps the keys it types, and a key that would do nothing (no
// project, an open menu or drop-down list, R while playing) stays with the focused widget.
void PlayOrStop();
void GoToStart();
void StartRecording();

// Creates the shortcuts on frame.
void InstallFrameKeys(MainFrame& frame, QMdiArea* client, QMenuBar* bar);
