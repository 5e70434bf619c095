/*
 * Writes log lines to stderr and to a file, with a separate small buffer for threads that may not
 * wait. Ordinary writers first empty that buffer, then format and write under the log's mutex. The
 * buffer has its own mutex, so file work never holds up a callback. The file is replaced once it
 * grows past its limit.
 */
#include "engine/log.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace qlog {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::string path;
  long rotateAt = 1024L * 1024;
  bool verbose = false;
};

// Lines handed over by callbacks, waiting for a thread that may write.
struct KeptLine {
  Level level;
  char source[16];
  char text[240];
};
// A fixed array, so keeping a line needs no allocation; further lines are only counted until the
// next Flush.
constexpr int kKeptLines = 64;

struct KeptLines {
  std::mutex mutex;
  KeptLine lines[kKeptLines];
  int count = 0;
  // Atomic because it is raised exactly when the mutex could not be taken, or the array is full.
  std::atomic<int> dropped{0};
};

KeptLines& Kept() {
  static KeptLines kept;
  return kept;
}

// Built on first use, so a line can be logged before Open; it then goes to stderr alone.
LogState& State() {
  static LogState state;
  return state;
}

// mkdir -p, mode 0700 as a state folder wants.
void MakeFolders(const std::string& folder) {
  // Each prefix ending before a slash is made in turn: "/a/b" makes "/a", then "/a/b". Starting at
  // 1 skips the leading slash.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    // A folder that is already there is no failure; after another error the deeper ones could not
    // be made either.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

const char* LevelWord(Level level) {
  switch (level) {
    case Level::Error: return "erreur";
    case Level::Warning: return "avertissement";
    case Level::Info: return "info";
    case Level::Debug: return "détail";
  }
  return "";
}

// The caller holds the log's mutex. On failure file stays null, which the writers take as stderr
// only.
void OpenFileLocked(LogState& s) {
  if (s.path.empty()) return;
  s.file = std::fopen(s.path.c_str(), "a");
  // Line buffering hands each finished line to the system at once, so a later crash does not lose
  // it.
  if (s.file) std::setvbuf(s.file, nullptr, _IOLBF, 0);
}

// Past the limit the file becomes quorla.log.1 (one generation kept) and a new one starts.
void RotateIfFullLocked(LogState& s) {
  if (!s.file || s.rotateAt <= 0) return;
  long size = std::ftell(s.file);
  if (size < s.rotateAt) return;
  // Closed before the rename, so that the reopened path starts a new file; rename replaces an
  // earlier ".1".
  std::fclose(s.file);
  s.file = nullptr;
  std::string old = s.path + ".1";
  std::rename(s.path.c_str(), old.c_str());
  OpenFileLocked(s);
}

}  // namespace

std::string DefaultFilePath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string folder;
  // A relative path is ignored and the home folder is used instead.
  if (state && state[0] == '/') {
    folder = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || (home[0] == 0)) return {};
    folder = std::string(home) + "/.local/state";
  }
  return folder + "/quorla/quorla.log";
}

void OpenAt(const std::string& path, bool verbose, long rotateAtBytes) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  s.path = path;
  s.verbose = verbose;
  s.rotateAt = rotateAtBytes;
  if (!path.empty()) {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) MakeFolders(path.substr(0, slash));
  }
  OpenFileLocked(s);
  // The starting position of a file opened for appending may be 0; moving to the end makes ftell
  // count what it already holds.
  if (s.file) std::fseek(s.file, 0, SEEK_END);
}

void Open(bool verbose) { OpenAt(DefaultFilePath(), verbose); }

void Close() {
  // Must come before the lock: Flush ends in WriteNow, which takes the same non-recursive mutex.
  Flush();
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  s.path.clear();
}

bool Verbose() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.verbose;
}

std::string FilePath() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.file ? s.path : std::string();
}

namespace {
void WriteNow(Level level, const char* source, const std::string& text, bool toStderr = true) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Errors and warnings pass whatever the setting.
  if ((level == Level::Info || level == Level::Debug) && !s.verbose) return;
  std::string body = text;
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
  if (toStderr) std::fprintf(stderr, "quorla : %s : %s\n", source, body.c_str());
  if (!s.file) return;
  char stamp[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(s.file, "%s %s %s : %s\n", stamp, LevelWord(level), source, body.c_str());
  // Checked after the write, so the line that crosses the limit stays in the old file.
  RotateIfFullLocked(s);
}
}  // namespace

void WriteFromCallback(Level level, const char* source, const char* text) {
  KeptLines& kept = Kept();
  // Only tries the lock: if Flush or another callback holds it, the line is given up instead of
  // waiting.
  std::unique_lock<std::mutex> lock(kept.mutex, std::try_to_lock);
  if (!lock.owns_lock() || kept.count == kKeptLines) {
    kept.dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  KeptLine& line = kept.lines[kept.count++];
  line.level = level;
  // Longer input is cut to fit, here to 15 bytes and below to 239, always with a closing zero.
  std::snprintf(line.source, sizeof line.source, "%s", source ? source : "");
  std::snprintf(line.text, sizeof line.text, "%s", text ? text : "");
}

void Flush() {
  KeptLines& kept = Kept();
  std::vector<KeptLine> lines;
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    // Copied under the lock and written after it, so callbacks can keep new lines during the file
    // work.
    lines.assign(kept.lines, kept.lines + kept.count);
    kept.count = 0;
  }
  for (const KeptLine& line : lines) WriteNow(line.level, line.source, line.text);
  // Reads and clears the count in one step, so a drop counted meanwhile is reported next time.
  if (const int dropped = kept.dropped.exchange(0))
    WriteNow(Level::Warning, "journal", std::to_string(dropped) + " ligne(s) perdue(s) faute de place");
}

void Write(Level level, const char* source, const std::string& text) {
  // Lines kept earlier go out first, which keeps the log close to the order of events.
  Flush();
  WriteNow(level, source, text);
}

void WriteToFileOnly(Level level, const char* source, const std::string& text) {
  Flush();
  WriteNow(level, source, text, false);
}

void Printf(Level level, const char* source, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 bytes is cut off.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Write(level, source, buffer);
}

}  // namespace qlog
