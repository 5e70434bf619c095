#pragma once
// The soundfonts a user can choose for the built-in synthesizer: those of the usual folders, and
// whether a given file loads at all.
#include <string>
#include <vector>

struct SoundFontFile {
  std::string name;  // the file's name, as listed
  std::string path;
};

// /usr/share/sounds/sf2, /usr/share/sounds/sf3, /usr/share/soundfonts, then the user's own
// ($XDG_DATA_HOME/soundfonts, else ~/.local/share/soundfonts; and ~/.sounds/sf2).
std::vector<std::string> SoundFontFolders();

// The .sf2 and .sf3 files of the folders (letter case of the ending ignored), each folder's by
// name; a name already found in an earlier folder is not listed again. Missing folders give nothing.
std::vector<SoundFontFile> FindSoundFonts(const std::vector<std::string>& folders = SoundFontFolders());

// Loads the file into a synthesizer of its own, without audio. 1 when FluidSynth took it as a
// soundfont; takes as long as the synthesizer's own load (about 30 ms for 6 MB).
int CanLoadSoundFont(const std::string& path);
