// Replays the fuzzers' seeds and every input a fuzzer ever crashed on (kept under
// tests/fuzz/regressions/<target>/) through the same entry points; the sanitizer build turns
// any memory fault back into a failure here.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/qrl_file.h"
#include "files/smf_import.h"
#include "files_test_support.h"

using namespace files_test;

namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

const std::string kFuzzFolder = std::string(QUORLA_SOURCE_TREE) + "/tests/fuzz";

// The same input twice gives the same answer and the same song.
template <class Read>
int ReadTwice(const std::vector<uint8_t>& bytes, Read read) {
  auto first = NewSong();
  auto second = NewSong();
  const int a = read(*first, bytes);
  const int b = read(*second, bytes);
  EXPECT_EQ(a, b);
  EXPECT_EQ(DescribeStoredContent(*first), DescribeStoredContent(*second));
  return a;
}

int ImportBytes(CSong& song, const std::vector<uint8_t>& b) { return ImportMidiBytes(song, b.data(), b.size(), "/f/x.mid"); }
int LoadBytes(CSong& song, const std::vector<uint8_t>& b) { return LoadSongBytes(song, b.data(), b.size(), "/f/x.qrl"); }

}  // namespace

TEST(FuzzReplay, SeedsAreReadable) {
  const auto midi = FilesIn(kFuzzFolder + "/seeds/fuzz_smf_import");
  const auto songs = FilesIn(kFuzzFolder + "/seeds/fuzz_qrl_load");
  ASSERT_FALSE(midi.empty());
  ASSERT_FALSE(songs.empty());
  for (const std::string& path : midi) EXPECT_EQ(1, ReadTwice(ReadBytes(path), ImportBytes)) << path;
  for (const std::string& path : songs) EXPECT_EQ(1, ReadTwice(ReadBytes(path), LoadBytes)) << path;
}

// "refused-*" must answer 0, "accepted-*" 1; a fuzzer's "crash-*" only has to be harmless.
template <class Read>
void ReplayFolder(const std::string& folder, Read read) {
  const auto paths = FilesIn(folder);
  EXPECT_FALSE(paths.empty()) << folder;
  for (const std::string& path : paths) {
    const std::string name = std::filesystem::path(path).filename();
    const int result = ReadTwice(ReadBytes(path), read);
    if (name.rfind("refused-", 0) == 0) {
      EXPECT_EQ(0, result) << name;
    } else if (name.rfind("accepted-", 0) == 0) {
      EXPECT_EQ(1, result) << name;
    }
  }
}

TEST(FuzzReplay, HostileAndCrashInputsStayHarmless) {
  ReplayFolder(kFuzzFolder + "/regressions/fuzz_smf_import", ImportBytes);
  ReplayFolder(kFuzzFolder + "/regressions/fuzz_qrl_load", LoadBytes);
}
