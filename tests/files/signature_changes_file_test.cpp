// Signature changes made by bar through the song file and the export.
#include <gtest/gtest.h>

#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "files_test_support.h"
#include "model/signature_changes.h"

using namespace files_test;

namespace {

using Changes = std::vector<SignatureChange>;

TEST(SignatureChangesFile, SaveLoadKeepsThemAndUndoGivesTheBytesBack) {
  auto song = NewSong();
  std::vector<uint8_t> original;
  ASSERT_EQ(1, SaveSongBytes(*song, original));
  {
    // The scope ends at the closing brace, so the three edits become three steps in the history,
    // one for each Undo below.
    EditStepScope step(*song, "Signature");
    ASSERT_EQ(1, SetSignatureChange(*song, {2, 3, 4}));
  }
  {
    EditStepScope step(*song, "Signature");
    ASSERT_EQ(1, SetSignatureChange(*song, {6, 7, 8}));
  }
  {
    EditStepScope step(*song, "Signature");
    // The 2 names the bar of the change to edit, and the new value may lie at another bar: 3/4 at
    // bar 2 becomes 5/16 at bar 3.
    ASSERT_EQ(1, EditSignatureChange(*song, 2, {3, 5, 16}));
  }
  // The list begins with the 4/4 at bar 0 that the new song already had.
  const Changes made = {{0, 4, 4}, {3, 5, 16}, {6, 7, 8}};
  ASSERT_EQ(ListSignatureChanges(*song), made);
  std::vector<uint8_t> edited;
  ASSERT_EQ(1, SaveSongBytes(*song, edited));
  auto loaded = NewSong();
  ASSERT_EQ(1, LoadSongBytes(*loaded, edited.data(), edited.size(), "/x/signatures.qrl"));
  EXPECT_EQ(ListSignatureChanges(*loaded), made);
  std::vector<uint8_t> again;
  ASSERT_EQ(1, SaveSongBytes(*loaded, again));
  EXPECT_EQ(again, edited);

  // Undone from the last step to the first; the saved bytes must then equal those taken before the
  // edits.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(1, song->history.Undo(*song));
  std::vector<uint8_t> undone;
  ASSERT_EQ(1, SaveSongBytes(*song, undone));
  EXPECT_EQ(undone, original);
}

TEST(SignatureChangesFile, ExportWritesEachChangeAtItsBarsTick) {
  if (!MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed";
  ScratchFolder folder;
  auto song = NewSong();
  ASSERT_EQ(1, SetSignatureChange(*song, {2, 3, 4}));   // after 2 bars of 4/4
  ASSERT_EQ(1, SetSignatureChange(*song, {4, 6, 8}));   // after 2 bars of 3/4
  const std::string path = folder / "signatures.mid";
  ASSERT_EQ(1, ExportMidiFile(*song, path.c_str(), kExportFormat1));
  const ReadFile file = ReadWithMido(path);
  ASSERT_EQ(1, file.format);
  std::vector<std::pair<long, std::string>> signatures;
  // The first four hex digits are the numerator and the denominator as a power of two: "0603" is 6
  // over 2^3, that is 6/8.
  for (const ReadEvent& e : file.events)
    if (e.kind == "meta" && e.status == 0x58) signatures.emplace_back(e.tick, e.hex.substr(0, 4));
  // Two bars of 4/4 take 8 quarters, and two bars of 3/4 add 6, which gives 14. At 480 ticks per
  // quarter the changes fall at 3840 and 6720.
  const int q = song->GetTicksPerQuarter();
  const std::vector<std::pair<long, std::string>> expected = {
      {0, "0402"}, {8L * q, "0302"}, {14L * q, "0603"}};
  EXPECT_EQ(signatures, expected);
}

}  // namespace
