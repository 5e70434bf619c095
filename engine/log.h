#pragma once
#include <cstdarg>
#include <string>

// The program's log: warnings of the libraries under us (FluidSynth, JACK, the audio server)
// and our own refusals, each a line on stderr and in $XDG_STATE_HOME/quorla/quorla.log
// (~/.local/state/quorla/quorla.log by default), rotated to quorla.log.1 past 1 MB. Safe from
// any thread but a real-time audio or MIDI callback, which must never wait on a file.
namespace qlog {

enum class Level { Error, Warning, Info, Debug };

// Opens the default log file (its folder is made as needed). Without it lines still reach
// stderr. `verbose` lets Info and Debug lines through too.
void Open(bool verbose);
// Opens a log file at `path` instead (tests); an empty path: stderr only.
void OpenAt(const std::string& path, bool verbose, long rotateAtBytes = 1024L * 1024);
void Close();
bool Verbose();
// The file the log writes to, or empty.
std::string FilePath();
// The default file: $XDG_STATE_HOME/quorla/quorla.log, else ~/.local/state/quorla/quorla.log.
std::string DefaultFilePath();

// One line, from `source` (a short word: "fluidsynth", "jack", "fichier" …).
void Write(Level level, const char* source, const std::string& text);
void Printf(Level level, const char* source, const char* format, ...) __attribute__((format(printf, 3, 4)));

// One line for the file only, for a message its caller has already put on stderr in words of
// its own (the command-line tool's refusals).
void WriteToFileOnly(Level level, const char* source, const std::string& text);

// One line from a thread that must never wait (a library's audio or MIDI callback, which may
// also call its log function): kept without allocating or blocking, written by the next Write
// or Flush; dropped (and counted) when the few places for them are full or taken.
void WriteFromCallback(Level level, const char* source, const char* text);
// Writes the lines kept by WriteFromCallback. The frame's timer and the play loop call it.
void Flush();

}  // namespace qlog
