/*
 * Finds soundfont files by folder and name, and tests one by really loading it. The folder list's
 * order sets precedence in the search, so system folders win over the user's. The search judges
 * files by their ending alone; only the load test opens one.
 */
#include "engine/platform/soundfont_files.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>

std::vector<std::string> SoundFontFolders() {
  std::vector<std::string> folders = {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3", "/usr/share/soundfonts"};
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // An unset, empty or relative XDG_DATA_HOME falls through to HOME.
  if (data && data[0] == '/') folders.push_back(std::string(data) + "/soundfonts");
  else if (home && home[0] == '/') folders.push_back(std::string(home) + "/.local/share/soundfonts");
  if (home && home[0] == '/') folders.push_back(std::string(home) + "/.sounds/sf2");
  return folders;
}

std::vector<SoundFontFile> FindSoundFonts(const std::vector<std::string>& folders) {
  namespace fs = std::filesystem;
  std::vector<SoundFontFile> found;
  std::set<std::string> names;
  for (const std::string& folder : folders) {
    std::vector<SoundFontFile> here;
    std::error_code error;
    // The error_code overloads don't throw: a missing folder skips the loop, and a failed
    // increment ends it, keeping files already found.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      std::string ending = it->path().extension().string();
      std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
      std::error_code kind;
      // A symbolic link (default-GM.sf2) counts as what it points to.
      if ((ending == ".sf2" || ending == ".sf3") && it->is_regular_file(kind))
        here.push_back({it->path().filename().string(), it->path().string()});
    }
    // Directory order is unspecified, so sorting keeps the list stable; the comparison is
    // bytewise, putting "Z.sf2" before "a.sf2".
    std::sort(here.begin(), here.end(), [](const SoundFontFile& a, const SoundFontFile& b) { return a.name < b.name; });
    for (SoundFontFile& file : here)
      if (names.insert(file.name).second) found.push_back(std::move(file));
  }
  return found;
}

int CanLoadSoundFont(const std::string& path) {
  // The cheap header check spares other files the cost of a synthesizer.
  if (path.empty() || (fluid_is_soundfont(path.c_str()) == 0)) return 0;
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return 0;
  int loaded = 0;
  if (fluid_synth_t* synth = new_fluid_synth(settings)) {
    loaded = fluid_synth_sfload(synth, path.c_str(), 0) != FLUID_FAILED ? 1 : 0;
    delete_fluid_synth(synth);
  }
  // The synthesizer uses these settings, so they are deleted after it.
  delete_fluid_settings(settings);
  return loaded;
}
