/*
 * Exercises recovery files on a real file system: writing and reading back, scanning a folder,
 * moving bad files aside, and choosing and making the default folder. The files live in a
 * ScratchFolder, and their owner is mostly an identity from EndedProgram, because a scan does not
 * read the file of a program that still runs. Songs travel as the bytes SaveSongBytes gives, so a
 * comparison of byte vectors is enough to show that content survived. Two tests change state of
 * the whole process, the file size limit and XDG_STATE_HOME, and put it back before they end.
 */
#include "files/recovery_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/files/files_test_support.h"
#include "files/qrl_file.h"
#include "model/song.h"

using files_test::ReadBytes;
using files_test::ScratchFolder;
using files_test::WriteBytes;

namespace {

// A program that has ended: this process's id with a start time it never had.
ProcessIdentity EndedProgram(uint64_t startShift = 1000) {
  ProcessIdentity identity = CurrentProcessIdentity();
  // Pid and boot id stay those of a live process, so the start time alone tells this identity from
  // a running one. Shifts of 1000 and 2000 give two ended programs that share a pid; a shift of 0
  // would give this very process.
  identity.startTime += startShift;
  return identity;
}

// The byte count grows with the number of sequences, which the failed-write test needs for its
// small and large songs. The track wraps at 16 while the start keeps moving: i = 17 gives track 1,
// from tick 6528 to 8064.
std::vector<uint8_t> SongBytes(int sequences) {
  CSong song;
  song.Reset();
  SequenceHeader header{};
  for (int i = 0; i < sequences; ++i) {
    header.track = i % 16;
    header.startTick = 384 * i;
    header.endTick = 384 * i + 1536;
    song.AddSequence(header);
  }
  std::vector<uint8_t> bytes;
  SaveSongBytes(song, bytes);
  return bytes;
}

// The import path stays unset here; the one test that needs it fills it in afterwards.
RecoveryHeader HeaderOf(const ProcessIdentity& owner, const std::string& filePath, int64_t writtenAtMs = 1000) {
  RecoveryHeader header;
  header.owner = owner;
  header.filePath = filePath;
  header.writtenAtMs = writtenAtMs;
  return header;
}

}  // namespace

TEST(RecoveryFile, WrittenFileReadsBackWithItsOriginAndSong) {
  ScratchFolder folder;
  const ProcessIdentity owner = EndedProgram();
  const std::vector<uint8_t> song = SongBytes(3);
  RecoveryHeader header = HeaderOf(owner, "/home/a/chanson.qrl", 1234);
  header.importPath = "/home/a/chanson.mid";
  const std::string name = RecoveryFileName(owner, 7);
  ASSERT_EQ(1, WriteRecoveryFile(folder.path(), name, header, song.data(), song.size()));
  // Only the file itself: the temporary was renamed, not copied.
  EXPECT_EQ(std::vector<std::string>{name}, folder.Entries());
  // The mask drops everything but the permission bits. What remains must be exactly 0600: the
  // owner reads and writes, nobody else has access.
  EXPECT_EQ(std::filesystem::perms(0600), std::filesystem::status(folder / name).permissions() & std::filesystem::perms::all);

  RecoveryHeader read;
  std::vector<uint8_t> content;
  std::string problem;
  ASSERT_EQ(1, ReadRecoveryFile(folder / name, read, content, &problem)) << problem;
  EXPECT_EQ(song, content);
  EXPECT_EQ(owner.pid, read.owner.pid);
  EXPECT_EQ(owner.startTime, read.owner.startTime);
  EXPECT_EQ(owner.bootId, read.owner.bootId);
  EXPECT_EQ("/home/a/chanson.qrl", read.filePath);
  EXPECT_EQ("/home/a/chanson.mid", read.importPath);
  EXPECT_EQ(1234, read.writtenAtMs);
  EXPECT_EQ("chanson.qrl", RecoverySongName(read));
  // The song's name comes from the file path first, then from the import path, and is empty when
  // both are. Clearing them one after the other walks through the three cases.
  read.filePath.clear();
  EXPECT_EQ("chanson.mid", RecoverySongName(read));
  read.importPath.clear();
  EXPECT_EQ("", RecoverySongName(read));
}

TEST(RecoveryFile, ProgramsAndSongsOfTheSameNameGetFilesOfTheirOwn) {
  ScratchFolder folder;
  const ProcessIdentity first = EndedProgram(1000);
  const ProcessIdentity second = EndedProgram(2000);  // the same process id, reused
  const ProcessIdentity running = CurrentProcessIdentity();
  const std::vector<uint8_t> song = SongBytes(1);
  // The same song, open in three programs, and a second song of the same name in the first.
  const std::vector<std::string> names = {RecoveryFileName(first, 1), RecoveryFileName(first, 2),
                                          RecoveryFileName(second, 1), RecoveryFileName(running, 1)};
  for (size_t i = 0; i < names.size(); ++i) {
    const ProcessIdentity& owner = i < 2 ? first : i == 2 ? second : running;
    // Write times run from 100 to 103 in the order of names, so the running program's file is in
    // fact the newest. It still comes last in the scan, since its header is not read.
    ASSERT_EQ(1, WriteRecoveryFile(folder.path(), names[i], HeaderOf(owner, "/x/song.qrl", 100 + int64_t(i)),
                                   song.data(), song.size()));
  }
  std::vector<RecoveryEntry> entries = ScanRecoveryFolder(folder.path());
  ASSERT_EQ(4u, entries.size());
  // Newest first; the running program's file is not read, so it has no write time.
  EXPECT_EQ(names[2], entries[0].name);
  EXPECT_EQ(names[1], entries[1].name);
  EXPECT_EQ(names[0], entries[2].name);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RecoveryState::Usable, entries[size_t(i)].state) << entries[size_t(i)].name;
  EXPECT_EQ(names[3], entries[3].name);
  EXPECT_EQ(RecoveryState::Running, entries[3].state);
  // This is the size of the song alone, without the header that the file holds as well.
  EXPECT_EQ(song.size(), entries[0].songBytes);
  EXPECT_EQ("/x/song.qrl", entries[0].header.filePath);
}

TEST(RecoveryFile, RunningProgramsAreToldFromEndedOnes) {
  EXPECT_TRUE(IsProcessRunning(CurrentProcessIdentity()));
  EXPECT_FALSE(IsProcessRunning(EndedProgram()));
  ProcessIdentity otherBoot = CurrentProcessIdentity();
  // Pid and start time still match this process; a different boot id is enough to make it count as
  // ended.
  otherBoot.bootId = "00000000-0000-0000-0000-000000000000";
  EXPECT_FALSE(IsProcessRunning(otherBoot));

  // A child that has exited but is not reaped yet still answers kill(pid, 0); it is no
  // program at work any more.
  int toParent[2], toChild[2];
  // One pipe brings the child's start time to the parent, the other tells the child when to exit.
  // This fixes the order of events without any sleeping.
  ASSERT_EQ(0, pipe(toParent));
  ASSERT_EQ(0, pipe(toChild));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Asked in the child, because the start time must be the child's own; the parent would get its
    // own value.
    const uint64_t start = CurrentProcessIdentity().startTime;
    // _exit ends the child without running the exit handlers and buffered output it inherited from
    // the test program.
    if (write(toParent[1], &start, sizeof start) != sizeof start) _exit(1);
    char go = 0;
    // Blocks until the parent has made its first check, so the child is surely alive when it is
    // expected to be running.
    if (read(toChild[0], &go, 1) != 1) _exit(1);
    _exit(0);
  }
  ProcessIdentity identity;
  identity.pid = child;
  identity.bootId = CurrentProcessIdentity().bootId;
  ASSERT_EQ(ssize_t(sizeof identity.startTime), read(toParent[0], &identity.startTime, sizeof identity.startTime));
  EXPECT_TRUE(IsProcessRunning(identity));
  ASSERT_EQ(1, write(toChild[1], "x", 1));
  siginfo_t info{};
  // WNOWAIT waits for the exit but leaves the child unreaped, which is the state to be tested. A
  // plain waitpid here would remove the process, and the kill below would then fail.
  ASSERT_EQ(0, waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT));
  EXPECT_EQ(0, kill(child, 0));
  EXPECT_FALSE(IsProcessRunning(identity));
  // Now the child is reaped, and the same identity must still count as ended.
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(IsProcessRunning(identity));
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

TEST(RecoveryFile, BadFilesAreNeverTrustedAndGoAside) {
  const ProcessIdentity owner = EndedProgram();
  const std::vector<uint8_t> song = SongBytes(2);
  struct Case {
    const char* what;
    const char* problem;
    std::function<void(const std::string& folder, const std::string& path)> make;
  };
  // Writing takes folder and name apart, so the folder and the slash after it are cut from the
  // path: "/t/x" and "/t/x/name" give "name". The path must therefore lie directly in the folder.
  auto writeGood = [&](const std::string& folder, const std::string& path) {
    ASSERT_EQ(1, WriteRecoveryFile(folder, path.substr(folder.size() + 1), HeaderOf(owner, "/s.qrl"), song.data(),
                                   song.size()));
  };
  // Starts from a valid file and changes only what the case is about, so that the problem reported
  // comes from that one change.
  auto edit = [&](const std::string& folder, const std::string& path, std::function<void(std::vector<uint8_t>&)> change) {
    writeGood(folder, path);
    std::vector<uint8_t> bytes = ReadBytes(path);
    change(bytes);
    WriteBytes(path, bytes);
  };
  // Each text is what both the direct read and the scan must report. The version case puts a
  // 32-bit 2 at byte 8. The damaged song has one bit flipped three bytes from the end: its length
  // stays right, so only a check of the content can notice it.
  const std::vector<Case> cases = {
      {"truncated", "tronqué",
       [&](auto& f, auto& p) { edit(f, p, [](auto& b) { b.resize(b.size() - 1); }); }},
      {"cut inside the header", "tronqué", [&](auto& f, auto& p) { edit(f, p, [](auto& b) { b.resize(20); }); }},
      {"longer than announced", "trop long", [&](auto& f, auto& p) { edit(f, p, [](auto& b) { b.push_back(0); }); }},
      {"another format version", "d'une autre version",
       [&](auto& f, auto& p) { edit(f, p, [](auto& b) { files_test::PutLe32At(b, 8, 2); }); }},
      {"damaged song", "abîmé", [&](auto& f, auto& p) { edit(f, p, [](auto& b) { b[b.size() - 3] ^= 0x40; }); }},
      {"not a recovery file", "pas un fichier de récupération",
       [&](auto&, auto& p) { WriteBytes(p, {'M', 'T', 'h', 'd', 0, 0, 0, 6}); }},
      {"empty", "pas un fichier de récupération", [&](auto&, auto& p) { WriteBytes(p, {}); }},
      {"a FIFO", "pas un fichier ordinaire", [&](auto&, auto& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0600)); }},
      {"a folder", "pas un fichier ordinaire", [&](auto&, auto& p) { ASSERT_EQ(0, mkdir(p.c_str(), 0700)); }},
      {"a link to a sound file", "lien symbolique",
       [&](auto& f, auto& p) {
         // The target is itself a valid recovery file, so the refusal is due to the link alone.
         // Its name is not one the scan lists, hence the single entry expected below.
         writeGood(f, f + "/elsewhere");
         ASSERT_EQ(0, symlink((f + "/elsewhere").c_str(), p.c_str()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    const std::string name = RecoveryFileName(owner, 1);
    const std::string path = folder / name;
    c.make(folder.path(), path);
    RecoveryHeader header;
    std::vector<uint8_t> content;
    std::string problem;
    EXPECT_EQ(0, ReadRecoveryFile(path, header, content, &problem));
    EXPECT_TRUE(content.empty());
    EXPECT_EQ(c.problem, problem);
    const std::vector<RecoveryEntry> entries = ScanRecoveryFolder(folder.path());
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(RecoveryState::Bad, entries[0].state);
    EXPECT_EQ(c.problem, entries[0].problem);
    std::string aside;
    // The new name ends in ".bad", which takes the file out of later scans: the next one finds
    // nothing.
    ASSERT_EQ(1, MoveRecoveryFileAside(entries[0].path, &aside));
    EXPECT_EQ(path + ".bad", aside);
    EXPECT_TRUE(ScanRecoveryFolder(folder.path()).empty());
    // Moved, not followed: a link stays a link, and its target is untouched.
    struct stat st {};
    // lstat describes the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(0, lstat(aside.c_str(), &st));
    if (std::string(c.what) == "a link to a sound file") {
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_TRUE(std::filesystem::exists(folder / "elsewhere"));
    }
  }
}

TEST(RecoveryFile, FailedWriteLeavesThePreviousFileAndNoTemporary) {
  ScratchFolder folder;
  const ProcessIdentity owner = EndedProgram();
  const std::vector<uint8_t> small = SongBytes(1);
  const std::vector<uint8_t> large = SongBytes(200);
  const std::string name = RecoveryFileName(owner, 1);
  ASSERT_EQ(1, WriteRecoveryFile(folder.path(), name, HeaderOf(owner, "/a.qrl"), small.data(), small.size()));
  const std::vector<uint8_t> before = ReadBytes(folder / name);
  // Writes past a few kilobytes are refused, as a full disk would refuse them.
  ASSERT_GT(large.size(), before.size() + 1000);
  // By default this signal ends the process when a write passes the size limit. Ignored, it lets
  // the write fail with an error that the function can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  rlimit limited = saved;
  // Only the soft limit goes down, so it can be raised again without privileges. The old file fits
  // with 500 bytes to spare, while the large song exceeds the old file by more than 1000 and
  // cannot be written whole.
  limited.rlim_cur = before.size() + 500;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
  FileFailure why = FileFailure::None;
  const int ok = WriteRecoveryFile(folder.path(), name, HeaderOf(owner, "/b.qrl"), large.data(), large.size(), &why);
  // Restored before the checks, so that neither their output nor later tests run under the low
  // limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(0, ok);
  EXPECT_EQ(FileFailure::FileTooLarge, why);
  EXPECT_EQ(before, ReadBytes(folder / name));
  EXPECT_EQ(std::vector<std::string>{name}, folder.Entries());

  // A folder that is gone is said so.
  EXPECT_EQ(0, WriteRecoveryFile(folder / "missing", name, HeaderOf(owner, ""), small.data(), small.size(), &why));
  EXPECT_EQ(FileFailure::FolderMissing, why);
}

TEST(RecoveryFile, StaleTemporariesGoAndFreshOnesStay) {
  ScratchFolder folder;
  WriteBytes(folder / ".tmp-0123456789abcdef01234567", {1, 2, 3});
  WriteBytes(folder / ".tmp-fedcba9876543210fedcba98", {1, 2, 3});
  // Five minutes is old enough to count as stale, while the file just made is not. The scan does
  // the removal itself and lists neither of them as an entry.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  std::filesystem::last_write_time(folder / ".tmp-0123456789abcdef01234567", old);
  EXPECT_TRUE(ScanRecoveryFolder(folder.path()).empty());
  EXPECT_EQ(std::vector<std::string>{".tmp-fedcba9876543210fedcba98"}, folder.Entries());
}

TEST(RecoveryFile, FolderFollowsTheStateHome) {
  const char* saved = std::getenv("XDG_STATE_HOME");
  // A copy, because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  const std::string keep = saved ? saved : "";
  setenv("XDG_STATE_HOME", "/var/tmp/st", 1);
  EXPECT_EQ("/var/tmp/st/quorla/recovery", DefaultRecoveryFolder());
  setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(std::string(std::getenv("HOME")) + "/.local/state/quorla/recovery", DefaultRecoveryFolder());
  // A variable that was not set is removed again, since set to an empty text is not the same as
  // unset.
  if (saved) setenv("XDG_STATE_HOME", keep.c_str(), 1); else unsetenv("XDG_STATE_HOME");

  ScratchFolder folder;
  // Neither "a" nor "a/b" exists yet, so the parents have to be made too.
  EXPECT_EQ(1, MakeRecoveryFolder(folder / "a/b/recovery"));
  EXPECT_EQ(std::filesystem::perms(0700),
            std::filesystem::status(folder / "a/b/recovery").permissions() & std::filesystem::perms::all);
  // A plain file already in the folder's place makes the call fail.
  WriteBytes(folder / "file", {});
  EXPECT_EQ(0, MakeRecoveryFolder(folder / "file"));
}
