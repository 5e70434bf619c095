#include "shell/app_objects.h"

#include "engine/midi_engine.h"
#include "model/settings.h"
#include "model/song.h"
#include "ui/shell_handles.h"
#include "ui/window_context.h"

namespace {

// Members are made in declaration order and destroyed in reverse; the song and the engine
// keep a link to the settings record.
struct AppObjects {
  Settings settings = [] {
    Settings defaults;
    SetDefaultSettings(defaults);
    return defaults;
  }();
  ShellHandles handles;
  CSong song{&settings};
  CMidiEngine engine{&settings};
};

AppObjects& Objects() {
  static AppObjects objects;
  return objects;
}

}  // namespace

Settings& TheSettings() { return Objects().settings; }
ShellHandles& TheShellHandles() { return Objects().handles; }
CSong& TheSong() { return Objects().song; }
CMidiEngine& TheEngine() { return Objects().engine; }

WindowContext AppWindowContext() { return {TheSong(), TheEngine(), TheSettings(), TheShellHandles()}; }
