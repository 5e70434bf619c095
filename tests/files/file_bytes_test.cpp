#include "files/file_bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "files/vlq.h"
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
  EXPECT_TRUE(bytes.empty());
}

TEST(FileBytes, ReplacingWriterKeepsTheModeAndLeavesNothingBehindOnAbandon) {
  ScratchFolder folder;
  const std::string path = folder / "f.bin";
  WriteBytes(path, {9});
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  {
    ReplacingFileWriter writer;
    ASSERT_EQ(1, writer.Open(path.c_str()));
    std::fputs("new", writer.File());
    ASSERT_EQ(1, writer.Commit());
  }
  struct stat st {};
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_EQ((std::vector<uint8_t>{'n', 'e', 'w'}), ReadBytes(path));
  {
    ReplacingFileWriter writer;  // never committed
    ASSERT_EQ(1, writer.Open(path.c_str()));
    std::fputs("lost", writer.File());
  }
  EXPECT_EQ((std::vector<uint8_t>{'n', 'e', 'w'}), ReadBytes(path));
  EXPECT_EQ(std::vector<std::string>{"f.bin"}, folder.Entries());
}

TEST(Vlq, EncodesAndReadsTheStandardExamples) {
  struct Case {
    uint32_t value;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {0, {0x00}},           {0x40, {0x40}},         {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},  {0x2000, {0xC0, 0x00}}, {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}}, {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}}, {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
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
  EXPECT_EQ(7u, value);
}
