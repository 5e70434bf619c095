#pragma once
// The objects that exist once for the whole process. They are made together on first use, in
// this order: settings record, shell handles, song, engine (later ones may link to earlier ones),
// and destroyed in the reverse order at exit. The entry point touches them before anything else,
// after the track column's state and before the value tip and the command block state (which
// their modules keep), so all of them are destroyed in the reverse order of their making.
class CSong;
class CMidiEngine;
struct Settings;
struct ShellHandles;

Settings& TheSettings();          // the machine-wide settings record
ShellHandles& TheShellHandles();  // frame, client, singleton windows, cursors, pictures
CSong& TheSong();                 // the one open song, linked to TheSettings()
CMidiEngine& TheEngine();         // the one engine, linked to TheSettings()

// The window context of these objects: what the frame gives every window it opens. Only the
// shell reaches them; a view or a dialog is handed what it needs when it is made.
struct WindowContext;
WindowContext AppWindowContext();
