#pragma once
// The " Edition " commands: " Annuler " (40010), " Répéter " (40011) and " Séléctionner tout "
// (40012), and the refresh of every open view after the song changed under them.
class QMdiArea;
struct FrameMenu;

// Takes back (or does again) the last step of the song's history and refreshes the views.
// Refused with a beep while the engine plays or records (playback reads the song meanwhile)
// and while a mouse button holds a drag.
void UndoLastEdit();
void RedoLastEdit();
// Selects every note of the active matrix editor's sequence, else every sequence of the
// arrangement.
void SelectAllInActiveWindow(QMdiArea* client);
// Repaints the arrangement, matrix editors, tempo editor, mixer and command block.
void RefreshSongViews();
// Enables " Annuler " and " Répéter " by the history; their status tip names the step.
void UpdateEditItems(const FrameMenu& menu, bool projectOpen);
