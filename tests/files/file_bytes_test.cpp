/*
 * Exercises whole-file reading, replacement of files through ReplacingFileWriter, the MIDI
 * variable-length numbers and the readers' first look at a file's head, against the real file
 * system. Each file test works in its own ScratchFolder and checks three things after a refusal:
 * the return value, the FileFailure given as the reason, and often what is left on disk. A write
 * goes through Open, File and Commit in that order, and a writer destroyed before Commit must
 * leave the old file as it was. Permission cases run through AsOrdinaryUser, because root would
 * pass the checks they are about.
 */
#include "files/file_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/qrl_file.h"
#include "files/smf_import.h"
#include "files/vlq.h"
#include "model/song.h"
#include "files_test_support.h"

using namespace files_test;

TEST(FileBytes, ReadsRegularFilesOnly) {
  ScratchFolder folder;
  WriteBytes(folder / "a.bin", {1, 2, 3});
  std::vector<uint8_t> bytes;
  ASSERT_EQ(1, ReadFileBytes((folder / "a.bin").c_str(), bytes));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), bytes);
  ASSERT_EQ(0, mkfifo((folder / "pipe").c_str(), 0600));
  EXPECT_EQ(0, ReadFileBytes((folder / "pipe").c_str(), bytes));  // would block forever
  EXPECT_EQ(0, ReadFileBytes("/dev/zero", bytes));                // would never end
  EXPECT_EQ(0, ReadFileBytes(folder.path().c_str(), bytes));
  EXPECT_EQ(0, ReadFileBytes((folder / "missing").c_str(), bytes));
  // The vector held 1, 2, 3 from the first read, so a refused read has to empty it and not leave
  // old data behind.
  EXPECT_TRUE(bytes.empty());
}

TEST(FileBytes, ReplacingWriterKeepsTheModeAndLeavesNothingBehindOnAbandon) {
  ScratchFolder folder;
  const std::string path = folder / "f.bin";
  WriteBytes(path, {9});
  // An unusual mode, so that a replacement file created with default permissions would show.
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  {
    ReplacingFileWriter writer;
    ASSERT_EQ(1, writer.Open(path.c_str()));
    std::fputs("new", writer.File());
    ASSERT_EQ(1, writer.Commit());
  }
  struct stat st {};
  ASSERT_EQ(0, stat(path.c_str(), &st));
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_EQ((std::vector<uint8_t>{'n', 'e', 'w'}), ReadBytes(path));
  {
    // The inner block ends the writer's life here, so its destructor has run before the file and
    // the folder's entries are checked.
    ReplacingFileWriter writer;  // never committed
    ASSERT_EQ(1, writer.Open(path.c_str()));
    std::fputs("lost", writer.File());
  }
  EXPECT_EQ((std::vector<uint8_t>{'n', 'e', 'w'}), ReadBytes(path));
  EXPECT_EQ(std::vector<std::string>{"f.bin"}, folder.Entries());
}

namespace {

// Runs `body` with file permissions checked as an ordinary user would meet them: as root the
// file-system identity is switched to nobody (which also drops root's override of
// permissions) and back afterwards.
template <typename Body>
void AsOrdinaryUser(Body body) {
  // A run that is not root needs no switch and goes straight to the body. On Linux the file-system
  // identity belongs to the calling thread, so the body has to do its file work on this thread.
  const bool root = geteuid() == 0;
  if (root) {
    setfsgid(65534);
    setfsuid(65534);
  }
  // A failed ASSERT inside the body returns from the lambda alone, so the identity below is still
  // restored.
  body();
  if (root) {
    setfsuid(0);
    setfsgid(0);
  }
}

int WriteText(const std::string& path, const char* text, FileFailure* why = nullptr) {
  ReplacingFileWriter writer;
  if (!writer.Open(path.c_str())) {
    if (why) *why = writer.Failure();
    return 0;
  }
  // The result of fputs is not looked at: the text may still sit in the stdio buffer, and a failed
  // write is expected to come out through Commit.
  std::fputs(text, writer.File());
  const int ok = writer.Commit();
  if (why) *why = writer.Failure();
  return ok;
}

std::string Text(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(FileBytes, ReadRefusalsSayWhy) {
  ScratchFolder folder;
  ASSERT_EQ(0, mkfifo((folder / "pipe").c_str(), 0600));
  WriteBytes(folder / "big.bin", std::vector<uint8_t>(100, 7));
  WriteBytes(folder / "a.bin", {1});
  struct Case {
    std::string path;
    FileFailure why;
  };
  // A path that goes through a plain file, as a.bin/below does, counts as a missing folder. The
  // 300-letter name exceeds the 255 bytes Linux file systems commonly allow for one name.
  const Case cases[] = {
      {folder / "missing", FileFailure::FileMissing},
      {folder / "a.bin/below", FileFailure::FolderMissing},
      {folder / "pipe", FileFailure::NotRegularFile},
      {"/dev/zero", FileFailure::NotRegularFile},
      {folder.path(), FileFailure::NotRegularFile},
      {folder / std::string(300, 'n'), FileFailure::NameTooLong},
      {folder / "big.bin", FileFailure::FileTooLarge},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    FileFailure why = FileFailure::None;
    // The limit of 99 bytes is one less than big.bin holds. The other cases are refused for their
    // own reason before size matters.
    EXPECT_EQ(0, ReadFileBytes(c.path.c_str(), bytes, &why, 99)) << c.path;
    EXPECT_EQ(c.why, why) << c.path;
  }
}

TEST(FileBytes, FullDiskKeepsTheFileAndSaysSo) {
  ScratchFolder folder;
  const std::string path = folder / "f.txt";
  WriteBytes(path, {'o', 'l', 'd'});
  // Writes past 100 bytes are refused, as a full disk would refuse them.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  rlimit limited = saved;
  // Lowering the soft limit alone lets the process raise it again without privileges. With SIGXFSZ
  // ignored, a write past it fails with EFBIG and does not kill the process.
  limited.rlim_cur = 100;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
  FileFailure why = FileFailure::None;
  const int ok = WriteText(path, std::string(5000, 'x').c_str(), &why);
  // Restored before anything is checked, since the limit holds for the whole process and would hit
  // later writes too.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(0, ok);
  // The reason follows from EFBIG, the error of the limit standing in for the full disk.
  EXPECT_EQ(FileFailure::FileTooLarge, why);
  EXPECT_EQ("old", Text(path));
  EXPECT_EQ(std::vector<std::string>{"f.txt"}, folder.Entries());
}

TEST(FileBytes, WriteRefusalsSayWhy) {
  ScratchFolder folder;
  ASSERT_EQ(0, chmod(folder.path().c_str(), 0755));  // the ordinary user may look inside
  WriteBytes(folder / "plain", {1});
  ASSERT_EQ(0, mkdir((folder / "locked").c_str(), 0555));
  struct Case {
    std::string path;
    FileFailure why;
  };
  // The missing folder and the read-only one can be told apart because the scratch folder itself
  // may be searched; otherwise the lookups would end in a permission error.
  const Case cases[] = {
      {folder / "no/such.qrl", FileFailure::FolderMissing},
      {folder / "plain/below.qrl", FileFailure::FolderMissing},
      {folder / "locked/new.qrl", FileFailure::ReadOnlyFolder},
      {folder / (std::string(300, 'n') + ".qrl"), FileFailure::NameTooLong},
      {folder.path(), FileFailure::NotRegularFile},
  };
  AsOrdinaryUser([&] {
    for (const Case& c : cases) {
      FileFailure why = FileFailure::None;
      EXPECT_EQ(0, WriteText(c.path, "x", &why)) << c.path;
      EXPECT_EQ(c.why, why) << c.path;
    }
  });
}

TEST(FileBytes, WritingThroughALinkKeepsTheLinkAndWritesItsTarget) {
  ScratchFolder folder;
  ASSERT_EQ(0, mkdir((folder / "real").c_str(), 0755));
  WriteBytes(folder / "real/song.qrl", {'o', 'l', 'd'});
  // A relative target is resolved from the folder that holds the link, not from the working
  // directory, so the writer has to resolve it the same way.
  ASSERT_EQ(0, symlink("real/song.qrl", (folder / "link.qrl").c_str()));
  ASSERT_EQ(0, symlink("link.qrl", (folder / "link2.qrl").c_str()));  // a chain of links
  ASSERT_EQ(1, WriteText(folder / "link2.qrl", "new"));
  struct stat st {};
  // lstat describes the link itself, where stat would follow it to the song and hide a link
  // replaced by a plain file.
  ASSERT_EQ(0, lstat((folder / "link.qrl").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, lstat((folder / "link2.qrl").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ("new", Text(folder / "real/song.qrl"));
  // A dangling link gets its target made.
  ASSERT_EQ(0, symlink("real/later.qrl", (folder / "dangling.qrl").c_str()));
  ASSERT_EQ(1, WriteText(folder / "dangling.qrl", "made"));
  EXPECT_EQ("made", Text(folder / "real/later.qrl"));
}

TEST(FileBytes, WritableFileInAReadOnlyFolderIsRewrittenInPlace) {
  ScratchFolder folder;
  ASSERT_EQ(0, chmod(folder.path().c_str(), 0755));
  const std::string locked = folder / "locked";
  ASSERT_EQ(0, mkdir(locked.c_str(), 0755));
  WriteBytes(locked + "/song.qrl", std::vector<uint8_t>(50, 'o'));  // longer than what replaces it
  ASSERT_EQ(0, chown(locked.c_str(), 65534, 65534));
  ASSERT_EQ(0, chown((locked + "/song.qrl").c_str(), 65534, 65534));
  // The folder is closed last, once the file is in it. From here no temporary can be created
  // beside the song, which leaves writing into the file itself.
  ASSERT_EQ(0, chmod(locked.c_str(), 0555));
  AsOrdinaryUser([&] {
    ReplacingFileWriter writer;
    ASSERT_EQ(1, writer.Open((locked + "/song.qrl").c_str()));
    EXPECT_TRUE(writer.WritesInPlace());
    std::fputs("short", writer.File());
    EXPECT_EQ(1, writer.Commit());
  });
  // Five bytes replace fifty, so a rewrite in place that did not cut the file would leave old
  // letters at its end.
  EXPECT_EQ("short", Text(locked + "/song.qrl"));
  // A read-only file there is refused, and left as it was.
  ASSERT_EQ(0, chmod((locked + "/song.qrl").c_str(), 0444));
  AsOrdinaryUser([&] {
    FileFailure why = FileFailure::None;
    EXPECT_EQ(0, WriteText(locked + "/song.qrl", "lost", &why));
    // Here the file refuses the write as well as the folder, and the reason names the file's
    // refusal, not ReadOnlyFolder.
    EXPECT_EQ(FileFailure::AccessDenied, why);
  });
  EXPECT_EQ("short", Text(locked + "/song.qrl"));
  // Deleting the song needs write permission on the folder that holds it, so the folder is opened
  // again for the cleanup.
  chmod(locked.c_str(), 0755);
}

TEST(FileBytes, StaleTemporariesOfTheSameFileAreRemoved) {
  ScratchFolder folder;
  const auto make = [&](const std::string& name, bool old) {
    WriteBytes(folder / name, std::vector<uint8_t>(1000, 1));
    if (!old) return;
    // Leaves the access time alone and sets the modification time one hour back, so the file looks
    // abandoned.
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, (folder / name).c_str(), times, 0));
  };
  make(".song.qrl.Ab12Cd", true);   // interrupted saves
  make(".song.qrl.zz9zzz", true);
  make(".song.qrl.Xy34Zw", false);  // a save going on in another instance right now
  make(".other.qrl.Ab12Cd", true);  // another file's
  make(".song.qrl.ab-cde", true);   // not what a save leaves
  // Six letters and an hour old like the stale ones, yet kept: the length of the ending does not
  // decide alone, and zz9zzz with its digit is removed.
  make(".song.qrl.backup", true);   // a word the user chose
  ASSERT_EQ(0, mkdir((folder / ".song.qrl.F0lder").c_str(), 0755));
  ASSERT_EQ(1, WriteText(folder / "song.qrl", "x"));
  std::vector<std::string> entries = folder.Entries();
  // Folder order is not defined, so the names are sorted. Capitals come before small letters in
  // byte order, which puts F0lder and Xy34Zw ahead of ab-cde.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ((std::vector<std::string>{".other.qrl.Ab12Cd", ".song.qrl.F0lder", ".song.qrl.Xy34Zw", ".song.qrl.ab-cde",
                                      ".song.qrl.backup", "song.qrl"}),
            entries);
}

TEST(Vlq, EncodesAndReadsTheStandardExamples) {
  struct Case {
    uint32_t value;
    std::vector<uint8_t> bytes;
  };
  // Each byte carries seven bits, highest first, and all but the last have the top bit set: 0x80
  // is 1 * 128 + 0, written 81 00. The values sit on both sides of each change in length.
  const Case cases[] = {
      {0, {0x00}},           {0x40, {0x40}},         {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},  {0x2000, {0xC0, 0x00}}, {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}}, {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}}, {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    // Four bytes hold 28 bits, enough for the largest value here, 0x0FFFFFFF.
    uint8_t out[4];
    const int n = vlq::Encode(c.value, out);
    EXPECT_EQ(c.bytes, std::vector<uint8_t>(out, out + n)) << c.value;
    size_t pos = 0;
    uint32_t read = 0;
    ASSERT_EQ(1, vlq::Read(c.bytes.data(), c.bytes.size(), &pos, &read)) << c.value;
    EXPECT_EQ(c.value, read);
    EXPECT_EQ(c.bytes.size(), pos);
  }
  // Five bytes, or a quantity cut by the end, are refused without moving.
  const uint8_t tooLong[] = {0x81, 0x80, 0x80, 0x80, 0x00};
  const uint8_t cut[] = {0x81, 0x80};
  size_t pos = 0;
  uint32_t value = 7;
  EXPECT_EQ(0, vlq::Read(tooLong, sizeof tooLong, &pos, &value));
  EXPECT_EQ(0, vlq::Read(cut, sizeof cut, &pos, &value));
  EXPECT_EQ(0u, pos);
  // The 7 set beforehand shows that a refusal leaves the caller's value alone too.
  EXPECT_EQ(7u, value);
}

// A large file is judged by its first bytes before it is read: one of another kind is refused
// without being read whole, one of the right kind too large for a song without being read at all.
TEST(FileBytes, SongReadersLookAtTheHeadBeforeReadingALargeFile) {
  ScratchFolder folder;
  const off_t large = off_t(1) << 30;  // sparse: no disk space, but a 1 GB read if it were read
  const auto sparse = [&](const std::string& name, std::vector<uint8_t> head) {
    const std::string path = folder / name;
    WriteBytes(path, head);
    // Extends the file with a hole that reads as zeros, so an empty head gives a file of zeros
    // throughout.
    EXPECT_EQ(0, truncate(path.c_str(), large));
    return path;
  };
  // A complete header chunk: length 6, format 0, one track and a division of 0x01E0, which is 480
  // ticks per quarter.
  const std::vector<uint8_t> midiHead{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0};
  const std::vector<uint8_t> songHead(kSongFileMagic, kSongFileMagic + 8);
  struct Case {
    std::string path;
    bool midi;  // read by the importer, else by the native loader
    FileFailure why;
  } cases[] = {
      {sparse("zeros.mid", {}), true, FileFailure::NotMidiFile},
      {sparse("song.mid", songHead), true, FileFailure::NotMidiFile},
      {sparse("huge.mid", midiHead), true, FileFailure::FileTooLarge},
      {sparse("zeros.qrl", {}), false, FileFailure::NotSongFile},
      {sparse("tune.qrl", midiHead), false, FileFailure::NotSongFile},
      {sparse("huge.qrl", songHead), false, FileFailure::FileTooLarge},
  };
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (const Case& c : cases) {
    CSong song;
    FileFailure why = FileFailure::None;
    EXPECT_EQ(0, c.midi ? ImportMidiFile(song, c.path.c_str(), &why) : Load(song, c.path.c_str(), &why)) << c.path;
    EXPECT_EQ(c.why, why) << c.path;
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // Linux gives ru_maxrss in kilobytes and as a peak that does not fall, so the difference is
  // growth beyond the earlier peak. The limit is 64 MB, far below the 1 GB that reading one of
  // these files whole would need.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
  // A file too short for the head is judged on what there is.
  WriteBytes(folder / "short.mid", {'M', 'T'});
  CSong song;
  FileFailure why = FileFailure::None;
  EXPECT_EQ(0, ImportMidiFile(song, (folder / "short.mid").c_str(), &why));
  EXPECT_EQ(FileFailure::NotMidiFile, why);
}
