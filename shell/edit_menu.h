#pragma once
// The " Edition " commands: " Annuler " (40010), " Répéter " (40011), " Séléctionner tout "
// (40012), the clipboard's " Couper ", " Copier ", " Coller " and " Supprimer " (40013-40016),
// and the refresh of every open view after the song changed under them. The selection they act
// on is the active matrix editor's notes, else the arrangement's sequences.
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

// Copy (and for Cut, delete in one step) the selection to the system clipboard; paste what the
// clipboard holds at the position pointer, into the active editor's sequence or, in the
// arrangement, on the selected track when one is (else on the copied tracks); delete the
// selection. What cannot apply beeps; a clipboard that cannot be read is refused with a message.
void CutSelection(QMdiArea* client);
void CopySelection(QMdiArea* client);
void PasteClipboard(QMdiArea* client);
void DeleteSelection(QMdiArea* client);
// " Quantiser... ": the dialog on the active editor's selected notes, else the selected sequences.
void QuantiseSelection(QMdiArea* client);
// " Transformer... ": the same for the transform dialog.
void TransformSelection(QMdiArea* client);
// " Diviser au pointeur ": the selected sequences that span the position pointer are cut there.
void SplitAtPointer();
// While " Edition " is open its selection items are grayed where they cannot apply; closed,
// they stay enabled so their keys reach the commands, which refuse then.
void InstallEditItemGraying(const FrameMenu& menu, QMdiArea* client);
void UpdateSelectionItems(const FrameMenu& menu, QMdiArea* client);
