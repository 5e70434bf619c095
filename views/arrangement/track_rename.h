#pragma once
// Renaming a track from the track column: the item "Renommer la piste..." of the column's
// context menu and F2 on the selected track open a small dialog (objectName "TrackNameDialog",
// its field "TrackName") holding the track's own name; the program's name shows in the empty
// field, as the column shows it for a track without a name. OK renames the track (one undo
// step); a name of blanks only takes the name away.
#include <string>

class QMenu;
class QString;
class QWidget;
class TrackColumnBox;

// The text of the context-menu item.
extern const char kRenameTrackItemText[];

// Asks for the track's name: `current` fills the field, `placeholder` shows while it is empty.
// 1 with the typed name (Windows-1252, blanks at its ends removed) in *typed when OK was chosen.
int AskTrackName(QWidget* parent, const std::string& current, const QString& placeholder, std::string* typed);

// Adds the renaming item for `track` to a menu of the column.
void AddRenameTrackItem(QMenu& menu, TrackColumnBox& column, int track);
