#pragma once
// The track column as a screen reader reads it: per track its lane (number and instrument,
// selectable), its mute switch and its activity light.
#include "views/accessibility/accessible_parts.h"

class TrackColumnBox;

QAccessibleInterface* MakeTrackColumnAccessible(TrackColumnBox* window);
