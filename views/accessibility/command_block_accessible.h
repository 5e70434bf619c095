#pragma once
// The command block as a screen reader reads it: the transport buttons by their function and
// whether they are lit, Boucle and Clic as switches, the positions, tempo and signature as
// displays with their texts.
#include "views/accessibility/accessible_parts.h"

class CommandBlockWindow;

QAccessibleInterface* MakeCommandBlockAccessible(CommandBlockWindow* window);
// Tells the screen reader that a control's light changed (the window calls it as it repaints one).
void AnnounceCommandBlockControl(CommandBlockWindow* window, int control);
// Tells the screen reader that the tempo shown changed.
void AnnounceCommandBlockTempo(CommandBlockWindow* window);
