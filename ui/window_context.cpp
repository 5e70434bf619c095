/*
 * Bundles the four process-wide objects by reference, copying none.
 */
#include "ui/window_context.h"

#include "ui/app_objects.h"

WindowContext AppWindowContext() { return {TheSong(), TheEngine(), TheSettings(), TheShellHandles()}; }
