#pragma once
// What the whole-program tests share: reading a command's output, telling whether a tool is
// installed, waiting for a condition, and ending the program under test. Each test is its own
// executable, so the failures it counts are its own.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

inline constexpr int kSkipped = 77;  // the exit code CTest reads as "skipped"
using Clock = std::chrono::steady_clock;
inline int failures = 0;

inline void Check(bool condition, const std::string& what) {
  if (!condition) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++failures;
  }
}

// A shell command's standard output without its trailing blanks and line ends.
inline std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The test's own folder under /tmp ("/tmp/quorla-NAME.XXXXXX", made afresh); empty when it
// cannot be made.
inline std::filesystem::path MakeTestFolder(const std::string& name) {
  std::string pattern = "/tmp/quorla-" + name + ".XXXXXX";
  const char* made = mkdtemp(pattern.data());
  return made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
}

// The private PulseAudio server of scripts/test-servers.sh is up (its env is sourced).
inline bool PulseTestServerUp() {
  const char* pulse = std::getenv("QUORLA_TEST_PULSE");
  return pulse != nullptr && *pulse != 0;
}

inline bool HasProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool ProcessAlive(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// SIGTERM, then SIGKILL if the program is still there after five seconds (a save question
// left open would hold it).
inline void StopProcess(pid_t pid) {
  if (pid <= 0 || !ProcessAlive(pid)) return;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

// Starts the program with these arguments in this process's environment; 0 when it cannot start.
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 0;
  return pid;
}

template <class Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}
