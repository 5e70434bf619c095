#pragma once
// What a window is given when it is made: the song it shows and edits, the engine it plays
// through, the settings record and the shell's handles (frame, client, singleton windows,
// cursors, pictures). The frame makes one of the process-wide objects and hands it to every
// window opener; a test may give a window a song and an engine of its own.
class CSong;
class CMidiEngine;
struct Settings;
struct ShellHandles;

struct WindowContext {
  CSong& song;
  CMidiEngine& engine;
  Settings& settings;
  ShellHandles& handles;
};
