#pragma once
// The mixer as a screen reader reads it: per strip its instrument, the volume fader and the
// balance knob as sliders with their values, the balance switch, the mute switch and the
// activity light.
#include "views/accessibility/accessible_parts.h"

class MixerWindow;

QAccessibleInterface* MakeMixerAccessible(MixerWindow* window);
