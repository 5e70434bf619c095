// The audio file writer against what a hostile or full folder does to it.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/audio_file_writer.h"

namespace {

class AudioFileWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("quorla-writer-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    left.assign(1000, 0.25f);
    right.assign(1000, -0.25f);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string Path(const std::string& name) const { return (folder / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::filesystem::path folder;
  std::vector<float> left, right;
};

std::string Text(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// A link planted where a predictable temporary would be is never written through, and two
// writers of one target never share a temporary.
TEST_F(AudioFileWriterTest, TheTemporaryIsExclusiveAndUnpredictable) {
  std::ofstream(Path("victim.txt")) << "keep me";
  std::filesystem::create_symlink(Path("victim.txt"), Path("out.wav.part"));
  AudioFileWriter first, second;
  ASSERT_EQ(first.Create(Path("out.wav"), AudioFileType::kWave, 44100, AudioSampleFormat::kPcm16), 1);
  ASSERT_EQ(second.Create(Path("out.wav"), AudioFileType::kWave, 44100, AudioSampleFormat::kPcm16), 1);
  EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
  EXPECT_EQ(std::filesystem::path(first.TemporaryPath()).parent_path(), folder) << "renamed within one file system";
  struct stat status {};
  ASSERT_EQ(lstat(first.TemporaryPath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  ASSERT_EQ(first.Append(left.data(), right.data(), 1000), 1);
  ASSERT_EQ(first.Finish(), 1);
  second.Discard();
  EXPECT_EQ(Text(Path("victim.txt")), "keep me");
  EXPECT_EQ(Names(), (std::vector<std::string>{"out.wav", "out.wav.part", "victim.txt"}));
  SF_INFO info{};
  SNDFILE* file = sf_open(Path("out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.frames, 1000);
  sf_close(file);
}

// Past its 32-bit sizes a WAVE would read as a fraction of itself: announced beyond the limit it
// is written as RF64; a plain WAVE that reaches its limit fails, and nothing is left.
TEST_F(AudioFileWriterTest, AWaveBeyondItsSizeLimitIsRf64OrRefused) {
  const uint64_t limit = 4000 * 4;  // bytes: 4000 frames of 16-bit stereo
  {
    AudioFileWriter writer;
    writer.SetWaveDataLimit(limit);
    ASSERT_EQ(writer.Create(Path("big.wav"), AudioFileType::kWave, 44100, AudioSampleFormat::kPcm16, 5000), 1);
    EXPECT_EQ(writer.IsRf64(), 1);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(writer.Append(left.data(), right.data(), 1000), 1);
    ASSERT_EQ(writer.Finish(), 1);
    SF_INFO info{};
    SNDFILE* file = sf_open(Path("big.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    EXPECT_EQ(info.frames, 5000);
    sf_close(file);
    std::filesystem::remove(Path("big.wav"));
  }
  for (AudioSampleFormat format : {AudioSampleFormat::kPcm16, AudioSampleFormat::kFloat32}) {
    AudioFileWriter writer;
    writer.SetWaveDataLimit(limit);
    ASSERT_EQ(writer.Create(Path("plain.wav"), AudioFileType::kWave, 44100, format), 1);
    EXPECT_EQ(writer.IsRf64(), 0);
    int appended = 0;
    while (appended < 10 && writer.Append(left.data(), right.data(), 1000)) ++appended;
    EXPECT_EQ(appended, format == AudioSampleFormat::kPcm16 ? 4 : 2);
    EXPECT_EQ(writer.Finish(), 0);
    EXPECT_EQ(writer.Failure(), FileFailure::FileTooLarge);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
}

// What is in the target's place and is not a file is refused before anything is opened (a pipe
// would block the writer); a missing folder is said to be one.
TEST_F(AudioFileWriterTest, RefusesATargetThatIsNoRegularFileAndSaysWhy) {
  ASSERT_EQ(mkfifo(Path("pipe.wav").c_str(), 0600), 0);
  std::filesystem::create_directories(Path("folder.wav"));
  struct Case {
    std::string path;
    FileFailure why;
  } cases[] = {
      {Path("pipe.wav"), FileFailure::NotRegularFile},
      {Path("folder.wav"), FileFailure::NotRegularFile},
      {Path("missing/out.wav"), FileFailure::FolderMissing},
  };
  for (const Case& c : cases) {
    AudioFileWriter writer;
    EXPECT_EQ(writer.Create(c.path, AudioFileType::kWave, 44100, AudioSampleFormat::kPcm16), 0) << c.path;
    EXPECT_EQ(writer.Failure(), c.why) << c.path;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder.wav", "pipe.wav"}));
}
