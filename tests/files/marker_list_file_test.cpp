// Markers made on the ruler through the song file and the export (as SMF markers), and undo
// giving the saved bytes back.
#include <gtest/gtest.h>

#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "files/smf_import.h"
#include "files_test_support.h"
#include "model/marker_list.h"

using namespace files_test;

namespace {

// Reduces each marker to its tick and name, in ListMarkers order, so lists from different songs
// compare directly.
std::vector<std::pair<int, std::string>> Shown(const CSong& song) {
  std::vector<std::pair<int, std::string>> out;
  for (const MarkerEntry& m : ListMarkers(song)) out.emplace_back(m.tick, m.name);
  return out;
}

TEST(MarkerListFile, SaveLoadExportAndUndo) {
  auto song = NewSong();
  std::vector<uint8_t> original;
  ASSERT_EQ(1, SaveSongBytes(*song, original));
  {
    // Each scope closes before the next opens, making two separate undo steps.
    EditStepScope step(*song, "Marqueur");
    AddMarker(*song, 1920, "Refrain");
  }
  {
    EditStepScope step(*song, "Marqueur");
    // The literal is split because \xE9 would otherwise take the following b as another hex digit.
    // This marker is added second but lies first in time.
    AddMarker(*song, 0, "D\xE9" "but");
  }
  const auto made = Shown(*song);
  std::vector<uint8_t> saved;
  ASSERT_EQ(1, SaveSongBytes(*song, saved));
  auto loaded = NewSong();
  loaded->Clear();
  ASSERT_EQ(1, LoadSongBytes(*loaded, saved.data(), saved.size(), "/x/markers.qrl"));
  EXPECT_EQ(Shown(*loaded), made);

  ScratchFolder folder;
  const std::string path = folder / "markers.mid";
  ASSERT_EQ(1, ExportMidiFile(*song, path.c_str(), kExportFormat1));
  // Without mido only this check is left out; the import below still tests the exported file.
  if (MidoAvailable()) {
    std::vector<std::pair<long, std::string>> markers;
    for (const ReadEvent& e : ReadWithMido(path).events)
      if (e.kind == "meta" && e.status == 0x06) markers.emplace_back(e.tick, e.hex);
    // "Refrain" and "Début" (Windows-1252 é) as hex bytes.
    const std::vector<std::pair<long, std::string>> expected = {{0, "44e9627574"}, {1920, "5265667261696e"}};
    EXPECT_EQ(markers, expected);
  }
  auto imported = NewSong();
  imported->Clear();
  imported->Reset();
  ASSERT_EQ(1, ImportMidiFile(*imported, path.c_str()));
  EXPECT_EQ(Shown(*imported), made);

  // One undo for each of the two scopes above; the song must then save byte for byte as before the
  // first marker.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(1, song->history.Undo(*song));
  std::vector<uint8_t> undone;
  ASSERT_EQ(1, SaveSongBytes(*song, undone));
  EXPECT_EQ(undone, original);
}

}  // namespace
