/*
 * Checks the tagged chunks that may follow a song's fixed layout: how they are built, loaded,
 * skipped and refused. Two test kinds stand in for the song file's own. SaveName feeds
 * BuildQrlAddition, and LoadName leaves what it read in shared variables that Load clears before
 * every run, so a check must read them before the next Load. Chunk and Addition assemble bytes by
 * hand, giving an expectation that does not come from the builder. Later tests go through
 * SaveSongBytes and LoadSongBytes, then call the payload readers directly.
 */
#include "files/qrl_addition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/qrl_file.h"
#include "files_test_support.h"

using namespace files_test;

namespace {

// Two kinds for the tests: "NAME" keeps the first sequence's name again (so a load can be
// seen), "NONE" never has anything to write.
std::string loadedName;
// Counts runs of LoadName alone. LoadNothing leaves it untouched, so the "NONE" case expects 0
// calls although a reader did run.
int loadCalls = 0;
// With no sequence it writes nothing and still returns true: an empty payload is a success, and
// the builder then leaves the chunk out.
bool SaveName(const CSong& song, QrlChunkOut& out) {
  const CSequence* s = song.lists.sequenceHead;
  if (s) out.Text(s->name, std::strlen(s->name));
  return true;
}
// The count goes up before anything is read, so a payload refused here still shows as one call.
// The song needs a sequence at index 0, or even a good payload is refused.
bool LoadName(CSong& song, ByteReader& in) {
  ++loadCalls;
  char text[16];
  int32_t length = 0;
  if (!ReadChunkText(in, text, sizeof text, &length)) return false;
  loadedName.assign(text, size_t(length));
  return SequenceAtIndex(song, 0) != nullptr;
}
bool SaveNothing(const CSong&, QrlChunkOut&) { return true; }
bool LoadNothing(CSong&, ByteReader&) { return false; }
const QrlChunkKind kTestKinds[] = {{"NONE", SaveNothing, LoadNothing}, {"NAME", SaveName, LoadName}};

// The length counts the payload only, not the 8 bytes of tag and length. The tag must have four
// characters; its terminator is not copied.
std::vector<uint8_t> Chunk(const char* tag, std::vector<uint8_t> payload) {
  std::vector<uint8_t> b(tag, tag + 4);
  QrlChunkOut length;
  length.Word(int32_t(payload.size()));
  b.insert(b.end(), length.Data().begin(), length.Data().end());
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

std::vector<uint8_t> Marker() { return std::vector<uint8_t>(kQrlAdditionMarker, kQrlAdditionMarker + 8); }

// The marker, the size, then the chunks.
std::vector<uint8_t> Addition(std::initializer_list<std::vector<uint8_t>> chunks) {
  std::vector<uint8_t> b = Marker();
  // The size covers the chunks with their headers, but neither the marker nor the size word: one
  // chunk with 9 payload bytes gives 17.
  size_t size = 0;
  for (const auto& c : chunks) size += c.size();
  QrlChunkOut word;
  word.Word(int32_t(size));
  b.insert(b.end(), word.Data().begin(), word.Data().end());
  for (const auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
  return b;
}

int Load(CSong& song, const std::vector<uint8_t>& b) {
  ByteReader in(b.data(), b.size());
  loadedName.clear();
  loadCalls = 0;
  return LoadQrlAddition(song, in, kTestKinds, 2);
}

std::unique_ptr<CSong> SongWithSequence(const char* name) {
  auto song = NewSong();
  SequenceHeader header;
  header.endTick = 480;
  std::strcpy(header.name, name);
  song->AddSequence(header);
  return song;
}

}  // namespace

TEST(QrlAddition, ASongWithNothingToAddWritesNoAddition) {
  auto song = NewSong();
  // Starts out filled, to show that the builder empties its output even when it has nothing to
  // write.
  std::vector<uint8_t> b{1, 2, 3};
  ASSERT_EQ(1, BuildQrlAddition(*song, kTestKinds, 2, b));
  EXPECT_TRUE(b.empty());
  // And the song file's own kinds add nothing to a new song: it stays the fixed layout.
  std::vector<uint8_t> saved;
  ASSERT_EQ(1, SaveSongBytes(*song, saved));
  EXPECT_EQ(1424u, saved.size());
}

TEST(QrlAddition, ChunksAreMarkedTaggedAndLengthPrefixed) {
  auto song = SongWithSequence("Basse");
  std::vector<uint8_t> b;
  ASSERT_EQ(1, BuildQrlAddition(*song, kTestKinds, 2, b));
  EXPECT_EQ(Addition({Chunk("NAME", {5, 0, 0, 0, 'B', 'a', 's', 's', 'e'})}), b);

  auto loaded = SongWithSequence("x");
  ASSERT_EQ(1, Load(*loaded, b));
  EXPECT_EQ("Basse", loadedName);
}

TEST(QrlAddition, UnknownTagsAndUnreadTailsAreSkippedDamageIsRefused) {
  auto song = SongWithSequence("x");
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  const std::vector<uint8_t> name = Chunk("NAME", {2, 0, 0, 0, 'o', 'k', 9, 9, 9});  // 3 bytes more than read
  // An answer of 0 with 0 calls means the damage was found before LoadName got a payload.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int answer;
    int calls;
  } cases[] = {
      {"nothing after the sequences", {}, 1, 0},
      {"bytes without the marker are ignored", {'x', 'y', 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0},
      {"an empty addition", Addition({}), 1, 0},
      {"unknown tag before a known one", Addition({Chunk("ZZZZ", {1, 2, 3}), name}), 1, 1},
      {"an empty unknown chunk", Addition({Chunk("ZZZZ", {}), name}), 1, 1},
      {"bytes after the addition are ignored", join({Addition({name}), {1, 2, 3}}), 1, 1},
      {"a marker cut short", join({{'Q', 'U', 'O', 'R', 'L'}}), 0, 0},
      {"no size", Marker(), 0, 0},
      {"an addition shorter than its size", [&] {
         // The size word still says 17 while 16 bytes follow it.
         std::vector<uint8_t> cut = Addition({name});
         cut.pop_back();
         return cut;
       }(), 0, 0},
      {"a size past the end", join({Marker(), {20, 0, 0, 0}, name}), 0, 0},
      {"a chunk length past the size", Addition({{'N', 'A', 'M', 'E', 10, 0, 0, 0, 1}}), 0, 0},
      {"negative length", Addition({{'Z', 'Z', 'Z', 'Z', 0xFF, 0xFF, 0xFF, 0xFF}}), 0, 0},
      {"a cut chunk header", Addition({{'N', 'A', 'M'}}), 0, 0},
      {"a payload its reader refuses", Addition({Chunk("NAME", {50, 0, 0, 0, 'a'})}), 0, 1},
      {"a kind that refuses every payload", Addition({Chunk("NONE", {})}), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer, Load(*song, c.bytes)) << c.what;
    EXPECT_EQ(c.calls, loadCalls) << c.what;
  }
  // The index must keep pointing at the "unknown tag before a known one" case if cases are added
  // above it.
  Load(*song, cases[3].bytes);  // the known chunk after the unknown one was read
  EXPECT_EQ("ok", loadedName);
}

TEST(QrlAddition, TheSongFileSkipsUnknownChunksAndRefusesABrokenAddition) {
  auto song = SongWithSequence("Intro");
  std::vector<uint8_t> fixed;
  ASSERT_EQ(1, SaveSongBytes(*song, fixed));
  const auto before = DescribeStoredContent(*song);

  std::vector<uint8_t> b = fixed;
  const std::vector<uint8_t> addition = Addition({Chunk("ZZZZ", {1, 2, 3, 4, 5})});
  b.insert(b.end(), addition.begin(), addition.end());
  auto loaded = NewSong();
  ASSERT_EQ(1, LoadSongBytes(*loaded, b.data(), b.size(), "/x/a.qrl"));
  EXPECT_EQ(before, DescribeStoredContent(*loaded));

  // The size word says 13 (8 of header, 5 of payload), but 12 bytes are left.
  b.pop_back();  // shorter than its size
  FileFailure why = FileFailure::None;
  EXPECT_EQ(0, LoadSongBytes(*loaded, b.data(), b.size(), "/x/a.qrl", &why));
  // The "Intro" sequence from the load before is gone too: a refused addition clears the song.
  EXPECT_EQ(nullptr, loaded->lists.sequenceHead);
}

TEST(QrlAddition, ReadHelpersStayInsideThePayload) {
  const uint8_t text[] = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 2, 0, 0, 0};
  ByteReader in(text, sizeof text);
  // No room for a terminator, so the text is compared by its reported length, which is what was
  // kept (3), not what was stored (5).
  char out[3];
  int32_t length = 0;
  ASSERT_EQ(1, ReadChunkText(in, out, sizeof out, &length));  // kept 3, skipped 2
  EXPECT_EQ(3, length);
  EXPECT_EQ(0, std::memcmp(out, "abc", 3));
  int32_t count = 0;
  EXPECT_EQ(0, ReadChunkCount(in, 1, &count));  // 2 records, nothing left
  // Little-endian 0x7FFFFFFF, the largest positive length, with no byte behind it.
  const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0x7F};
  ByteReader h(huge, 4);
  EXPECT_EQ(0, ReadChunkText(h, out, sizeof out, &length));
  auto song = SongWithSequence("a");
  EXPECT_NE(nullptr, SequenceAtIndex(*song, 0));
  EXPECT_EQ(nullptr, SequenceAtIndex(*song, 1));
  EXPECT_EQ(nullptr, SequenceAtIndex(*song, -1));
}
