/*
 * Flips and saves the follow option, and passes the zoom request to the open arrangement window.
 */
#include "shell/view_commands.h"

#include <QAction>

#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/frame_menu.h"
#include "ui/view_options.h"
#include "views/arrangement/arrangement_window.h"

void ToggleFollowPlayback(const FrameMenu& menu) {
  ViewOptions& options = TheViewOptions();
  options.followPlayback = options.followPlayback ? 0 : 1;
  // The item is set from the option, so a menu without it still saves the choice.
  if (QAction* item = menu.Command(kCommandFollowPlayback)) item->setChecked(options.followPlayback != 0);
  SaveViewOptions(options);
}

void ZoomArrangementToFit() {
  if (ArrangementWindow* window = TheArrangementWindow(TheShellHandles())) window->ZoomToFit();
}
