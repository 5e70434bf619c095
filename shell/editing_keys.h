#pragma once
// The frame's editing and transport keys beside the menu's and the transport's own: L switches
// " Boucle ", [ and ] put the left and right locators at the position pointer, Ctrl+Left and
// Ctrl+Right step the pointer back and on by a bar (as the rewind and forward buttons do),
// T opens the command block's tempo field; in the matrix editor Q opens " Quantiser... " and
// Insert adds a note of the grid's length at the pointer on the pitch of the selected note
// (else the key last pressed on the editor's keyboard, middle C at first), the pointer moving
// on to its end.
class MainFrame;
class QMdiArea;

void ToggleLoop();
void SetLeftLocatorAtPointer();
void SetRightLocatorAtPointer();
void StepPointerByBar(int direction);  // −1 back, +1 on
void FocusTempoField();

// Creates the shortcuts on frame. Each does nothing while no project is open or a menu is
// open; a text field keeps the keys it types.
void InstallEditingKeys(MainFrame& frame, QMdiArea* client);
