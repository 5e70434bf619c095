#pragma once
// The program's life from start to exit.

class QString;

// Runs the program: settings defaults and file, a new song, the engine, the maximised frame,
// `file` (when not empty), the event loop, then stop, engine shutdown and the settings file.
// argc/argv go to QApplication, which takes the window system's options from them.
// Returns the exit code; 1 when there is no display to show the frame on.
// `verbose` lets the log's detail lines through.
int RunProgram(int argc, char* argv[], const QString& file, bool verbose = false);

// The start before the frame exists: settings defaults, then the settings file over them, a new
// song (which takes the metronome defaults of the settings), the engine on that song.
void PrepareProgram();

// The end of the run, after the event loop: playback stopped, engine shut down, settings written.
void ShutDownProgram();

// A request from outside to end the program (a termination signal), answered like Quit: a
// modified song gets the save question, after up to `modalsToClose` modal dialogs in the way
// were cancelled; without a song to save (or with a modal window that will not go) the event
// loops end and the normal end of the run follows.
void AnswerQuitRequest(int modalsToClose = 8);
