/*
 * Drives the qlog logger against real files: a test opens a log in a scratch folder, writes
 * through the logger, then reads the file back as one string and searches it. The log is
 * process-wide state, so the fixture closes it after each test and clears the folder before and
 * after. The default path test only changes environment variables and compares the resulting
 * string.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/log.h"

namespace fs = std::filesystem;

namespace {

// A missing or empty file gives an empty string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time apart. The folder is only named
    // here, so opening the log has to create it.
    folder = fs::temp_directory_path() / ("quorla-log-test-" + std::to_string(::getpid()));
    fs::remove_all(folder);
  }
  void TearDown() override {
    qlog::Close();
    fs::remove_all(folder);
  }
  fs::path folder;
};

}  // namespace

TEST_F(LogTest, LinesReachTheFileInItsNewFolderAndDetailOnlyWhenVerbose) {
  const fs::path file = folder / "state" / "quorla" / "quorla.log";
  qlog::OpenAt(file.string(), false);
  ASSERT_EQ(qlog::FilePath(), file.string());
  // This text brings its own newline and the next one does not; both lines must end with one in
  // the file.
  qlog::Write(qlog::Level::Warning, "fluidsynth", "no preset found\n");
  qlog::Printf(qlog::Level::Error, "fichier", "on ne peut pas écrire « %s » : %s", "a.qrl", "disque plein");
  qlog::Write(qlog::Level::Info, "jack", "quiet unless verbose");
  std::string text = ReadAll(file);
  EXPECT_NE(text.find("avertissement fluidsynth : no preset found\n"), std::string::npos) << text;
  EXPECT_NE(text.find("erreur fichier : on ne peut pas écrire « a.qrl » : disque plein\n"), std::string::npos);
  EXPECT_EQ(text.find("quiet unless verbose"), std::string::npos);

  qlog::OpenAt(file.string(), true);
  qlog::Write(qlog::Level::Info, "jack", "now shown");
  text = ReadAll(file);
  EXPECT_NE(text.find("no preset found"), std::string::npos) << "reopening appends";
  EXPECT_NE(text.find("info jack : now shown"), std::string::npos);
}

TEST_F(LogTest, AFullFileRotatesToOneOlderGeneration) {
  const fs::path file = folder / "quorla.log";
  qlog::OpenAt(file.string(), false, 1000);
  const std::string line(100, 'x');
  // The texts alone come to 2540 bytes (10 of 101, 15 of 102), more than two files can hold under
  // the bounds below, so the oldest lines must be dropped.
  for (int i = 0; i < 25; ++i) qlog::Write(qlog::Level::Warning, "test", line + std::to_string(i));
  ASSERT_TRUE(fs::exists(folder / "quorla.log.1"));
  EXPECT_LT(fs::file_size(file), 1000u);
  EXPECT_LT(fs::file_size(folder / "quorla.log.1"), 1200u);
  EXPECT_NE(ReadAll(file).find(line + "24"), std::string::npos) << "the newest line is in the current file";
  EXPECT_FALSE(fs::exists(folder / "quorla.log.2"));
}

TEST_F(LogTest, DefaultFileFollowsXdgStateHomeThenHome) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied because setenv may invalidate what getenv returned; afterwards the pointers only tell
  // set from unset.
  std::string state = savedState ? savedState : "", home = savedHome ? savedHome : "";
  setenv("XDG_STATE_HOME", "/srv/state", 1);
  EXPECT_EQ(qlog::DefaultFilePath(), "/srv/state/quorla/quorla.log");
  setenv("XDG_STATE_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/musician", 1);
  EXPECT_EQ(qlog::DefaultFilePath(), "/home/musician/.local/state/quorla/quorla.log");
  if (savedState) setenv("XDG_STATE_HOME", state.c_str(), 1); else unsetenv("XDG_STATE_HOME");
  if (savedHome) setenv("HOME", home.c_str(), 1); else unsetenv("HOME");
}

TEST_F(LogTest, CallbackLinesWaitForTheNextWriteAndOverflowIsCounted) {
  const fs::path file = folder / "quorla.log";
  qlog::OpenAt(file.string(), false);
  qlog::WriteFromCallback(qlog::Level::Warning, "jack", "port gone");
  EXPECT_EQ(ReadAll(file), "") << "nothing is written on the callback's thread";
  qlog::Flush();
  EXPECT_NE(ReadAll(file).find("avertissement jack : port gone\n"), std::string::npos);

  // Nothing drains the queue during this loop, so it has to overflow.
  for (int i = 0; i < 100; ++i) qlog::WriteFromCallback(qlog::Level::Warning, "fluidsynth", "voice overflow");
  qlog::Write(qlog::Level::Error, "fichier", "after them");
  const std::string text = ReadAll(file);
  size_t kept = 0;
  for (size_t at = text.find("voice overflow"); at != std::string::npos; at = text.find("voice overflow", at + 1)) ++kept;
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 100u);
  // Kept and lost lines must add up to 100: with 60 kept, the file must report 40 lost.
  EXPECT_NE(text.find(std::to_string(100 - kept) + " ligne(s) perdue(s)"), std::string::npos) << text;
  EXPECT_LT(text.find("voice overflow"), text.find("after them")) << "kept lines come first";
}
