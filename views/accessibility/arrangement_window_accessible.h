#pragma once
// The arrangement window's own parts as a screen reader reads them: the five tools of its
// palette as radio buttons, and names for its scroll bars and zoom buttons.
#include <QAccessibleInterface>

class ArrangementWindow;

QAccessibleInterface* MakeArrangementWindowAccessible(ArrangementWindow* window);
// Names the window's scroll bars and buttons (called as it is shown, and by its interface).
void NameArrangementControls(ArrangementWindow* window);
