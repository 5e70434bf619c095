#pragma once
// Recovery files: the whole song as the native file's bytes, written by a running program after
// each edit so that a crash loses nothing, and the program that wrote them, so that the next
// start can tell a file left by a program that died from one of a program still at work.
//
// One file per open song, in the recovery folder, named "<pid>-<start>-<serial>.recovery": the
// writer's process id, its start time (clock ticks since boot, which tells a reused process id
// apart) and a serial that grows with each song the program opens. Two programs, or two songs
// with the same name, never share a name.
//
// Layout, little-endian: magic "QRLRECOV", format version (u32), pid (u32), start time (u64),
// boot id, song file path and import path (each a u32 length and that many bytes, the song's
// own path bytes), write time (i64 milliseconds since the epoch), song byte count (u64), a hash of the
// song bytes (u64, see RecoveryHash), then the song bytes. A file of another format version, of the
// wrong size or whose hash disagrees is never trusted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_failure.h"

constexpr char kRecoveryMagic[9] = "QRLRECOV";
constexpr uint32_t kRecoveryFormatVersion = 1;
constexpr char kRecoverySuffix[] = ".recovery";
// What a file that was moved aside gets after its name; the scan no longer sees it.
constexpr char kRecoveryAsideSuffix[] = ".bad";

// Which running program wrote a file.
struct ProcessIdentity {
  int32_t pid = 0;
  uint64_t startTime = 0;  // the kernel's start time of the process, clock ticks since boot
  std::string bootId;      // the kernel's boot id; empty when unknown
};

// This process.
ProcessIdentity CurrentProcessIdentity();
// Whether the program is still running: a live process (not a zombie) of that id with that start
// time, in this boot.
bool IsProcessRunning(const ProcessIdentity& identity);

// $XDG_STATE_HOME/quorla/recovery when XDG_STATE_HOME is an absolute path, else
// ~/.local/state/quorla/recovery.
std::string DefaultRecoveryFolder();
// Makes the folder and its parents (mode 0700) as needed. True when it exists as a folder.
bool MakeRecoveryFolder(const std::string& folder);

// "<pid>-<start>-<serial>.recovery"
std::string RecoveryFileName(const ProcessIdentity& owner, unsigned serial);

// FNV-1a (64-bit) over the bytes taken as little-endian 8-byte words, then over the last bytes
// one by one: a check against damage, fast enough for a song of many megabytes.
uint64_t RecoveryHash(const uint8_t* data, size_t size);

struct RecoveryHeader {
  ProcessIdentity owner;
  std::string filePath;     // the song's file, empty for a song never saved
  std::string importPath;   // the Standard MIDI File it was imported from, or empty
  int64_t writtenAtMs = 0;  // milliseconds since the epoch
};

// Writes header and song to folder/name through a temporary of an unpredictable name in the same
// folder (created exclusively, never through a link), synced, renamed over the target, and the
// folder synced. A failed write answers false, removes the temporary and leaves the previous file.
bool WriteRecoveryFile(const std::string& folder, const std::string& name, const RecoveryHeader& header,
                       const uint8_t* song, size_t songSize, FileFailure* why = nullptr);

// Reads and checks a whole recovery file: a plain file (not a link, pipe or folder), of this
// format version, of exactly the size its header gives, whose hash matches and whose content
// starts as a native song file of this version. False when any of that fails, with the reason in
// French in `problem` (when given).
bool ReadRecoveryFile(const std::string& path, RecoveryHeader& header, std::vector<uint8_t>& song,
                      std::string* problem = nullptr);

enum class RecoveryState {
  Usable,   // left by a program no longer running, and sound
  Running,  // its program still runs: left alone
  Bad,      // never to be trusted (see `problem`)
};

struct RecoveryEntry {
  std::string path;
  std::string name;  // the file's name in the folder
  RecoveryState state = RecoveryState::Bad;
  RecoveryHeader header;  // read from the file (Usable); for Running, only the owner (from the name)
  uint64_t songBytes = 0;
  std::string problem;  // for Bad: why, in French
};

// The recovery files in the folder, newest write first. Files of a running program are not read.
// Temporaries of interrupted writes, older than a minute, are removed on the way.
std::vector<RecoveryEntry> ScanRecoveryFolder(const std::string& folder);

// Renames a bad file to its name + ".bad" in the same folder (a link or pipe is moved, never
// followed or opened). True on success; `newPath` (when given) gets where it went.
bool MoveRecoveryFileAside(const std::string& path, std::string* newPath = nullptr);

// Removes a recovery file. True when it is gone (also when it was already gone).
bool RemoveRecoveryFile(const std::string& path);

// The song's name for a person: the last part of its file path, else of its import path, else
// empty (a new song).
std::string RecoverySongName(const RecoveryHeader& header);
