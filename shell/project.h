#pragma once
// The project's life: opening, closing, the save question and the title.
#include <QString>

class CSong;
class QWidget;

// The song is now an open project: engine at tick 0, MIDI input started, menus and title updated.
void ActivateProject();

// Closes the open project without asking: stops playback, closes the arrangement window, the
// command block, the tempo editor and the mixer, clears the song (closing its editors), resets
// the MIDI input, and leaves no project open.
void CloseProject();

// Picks the track that a Standard MIDI File imported into a song with sequences goes to and
// stores it as the song's importTargetTrack.
void ComputeImportTarget(CSong& song);

// Asks whether to save a modified open project before it is discarded. 1: go on (saved, or
// the user chose not to save, or there was nothing to ask); 0: stop the command (Cancel, or
// the save was cancelled or failed, so the changes would be lost).
int ConfirmDiscard(QWidget* owner);

// The frame title for the song's state: "Quorla 1.0", "Quorla 1.0  :  <file name> " or
// "Quorla 1.0  :  sans titre ".
QString TitleText(const CSong& song);
// Sets the frame's title from the song (nothing without a frame).
void UpdateTitle();
// Recomputes the frame's menu from the project flags (nothing without a frame).
void UpdateMenuState();
