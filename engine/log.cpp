#include "engine/log.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace qlog {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::string path;
  long rotateAt = 1024 * 1024;
  bool verbose = false;
};

LogState& State() {
  static LogState state;
  return state;
}

// mkdir -p, mode 0700 as a state folder wants.
void MakeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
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

void OpenFileLocked(LogState& s) {
  if (s.path.empty()) return;
  s.file = std::fopen(s.path.c_str(), "a");
  if (s.file) std::setvbuf(s.file, nullptr, _IOLBF, 0);
}

// Past the limit the file becomes quorla.log.1 (one generation kept) and a new one starts.
void RotateIfFullLocked(LogState& s) {
  if (!s.file || s.rotateAt <= 0) return;
  long size = std::ftell(s.file);
  if (size < s.rotateAt) return;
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
  if (state && state[0] == '/') {
    folder = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) return {};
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
  if (s.file) std::fseek(s.file, 0, SEEK_END);
}

void Open(bool verbose) { OpenAt(DefaultFilePath(), verbose); }

void Close() {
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

void Write(Level level, const char* source, const std::string& text) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if ((level == Level::Info || level == Level::Debug) && !s.verbose) return;
  std::string body = text;
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
  std::fprintf(stderr, "quorla : %s : %s\n", source, body.c_str());
  if (!s.file) return;
  char stamp[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(s.file, "%s %s %s : %s\n", stamp, LevelWord(level), source, body.c_str());
  RotateIfFullLocked(s);
}

void Printf(Level level, const char* source, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Write(level, source, buffer);
}

}  // namespace qlog
