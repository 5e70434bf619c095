/*
 * Checks that samples are gathered in a temporary file and that the final name appears only after
 * Finish, with sizes that match the data. A writer that is discarded, destroyed early or unable to
 * create its file must leave the folder empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "capture/wave_file_writer.h"
#include "wave_file_reader.h"

namespace {

class WaveFileWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("quorla-writer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    path = (folder / "song.wav").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
  std::string path;
};

}  // namespace

TEST_F(WaveFileWriterTest, TheFileTakesItsNameOnlyWhenCompleteWithBothSizes) {
  WaveFileWriter writer;
  ASSERT_EQ(writer.Create(path, MakePcmFormat(22050, 16, 1)), 1);
  std::vector<uint8_t> samples(1001);
  // Because 7 is odd, the pattern runs through all 256 byte values before repeating, so lost or
  // shifted bytes show up in the comparison.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(writer.Append(samples.data(), 1000), 1);
  // A separate append of one byte makes the length odd. The sizes checked below are 1001 and 1037,
  // so no padding byte is added or counted.
  EXPECT_EQ(writer.Append(samples.data() + 1000, 1), 1);
  EXPECT_FALSE(FileExists(path)) << "nothing under the name while recording";
  EXPECT_TRUE(FileExists(WaveFileWriter::TemporaryPath(path))) << "the samples go to the temporary file";

  ASSERT_EQ(writer.Finish(), 1);
  EXPECT_FALSE(FileExists(WaveFileWriter::TemporaryPath(path)));
  const ReadWave wave = ReadWaveFile(path);
  ASSERT_TRUE(wave.ok);
  EXPECT_EQ(wave.riffSize, 1001u + 36u);
  EXPECT_EQ(wave.dataSize, 1001u);
  EXPECT_EQ(wave.sampleRate, 22050u);
  EXPECT_EQ(wave.samples, samples);
}

TEST_F(WaveFileWriterTest, ReplacesAnOlderFileAndLeavesNothingWhenDiscardedOrFailing) {
  {
    WaveFileWriter old;
    ASSERT_EQ(old.Create(path, MakePcmFormat(44100, 16, 2)), 1);
    uint8_t four[4] = {1, 2, 3, 4};
    old.Append(four, 4);
    ASSERT_EQ(old.Finish(), 1);
  }
  {
    // The second file holds no samples and is shorter than the 48-byte one before it, so leftovers
    // of the old content would show.
    WaveFileWriter writer;
    ASSERT_EQ(writer.Create(path, MakePcmFormat(11025, 8, 1)), 1);
    ASSERT_EQ(writer.Finish(), 1);
  }
  const ReadWave wave = ReadWaveFile(path);
  EXPECT_EQ(wave.dataSize, 0u);
  EXPECT_EQ(wave.samples.size(), 0u);
  EXPECT_EQ(wave.blockAlign, 1);

  // The kept file is removed so that the emptiness check below speaks only for the unfinished
  // writers.
  std::filesystem::remove(path);
  {
    WaveFileWriter abandoned;  // destroyed unfinished
    ASSERT_EQ(abandoned.Create(path, MakePcmFormat(44100, 16, 2)), 1);
  }
  WaveFileWriter discarded;
  ASSERT_EQ(discarded.Create(path, MakePcmFormat(44100, 16, 2)), 1);
  discarded.Discard();
  // Finish after Discard must fail and must not bring the file back.
  EXPECT_EQ(discarded.Finish(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  WaveFileWriter nowhere;
  EXPECT_EQ(nowhere.Create((folder / "missing" / "x.wav").string(), MakePcmFormat(44100, 16, 2)), 0);
  EXPECT_EQ(nowhere.IsOpen(), 0);
}
