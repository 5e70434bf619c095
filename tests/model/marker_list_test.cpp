/*
 * Checks the markers of a song: adding, renaming, moving, removing, and finding the nearest marker
 * on either side of a tick. Markers share their event type with other song texts, so the calls
 * must tell them apart and refuse what is not a marker of this song. The second test runs each
 * edit as one history step and expects a single undo to restore the list.
 */
#include "model/marker_list.h"

#include <gtest/gtest.h>

#include "model/song.h"

namespace {

// Copies ticks and names into plain values, so a list taken before an edit can be compared after
// undo without touching old events.
std::vector<std::pair<int, std::string>> Shown(const CSong& song) {
  std::vector<std::pair<int, std::string>> out;
  for (const MarkerEntry& m : ListMarkers(song)) out.emplace_back(m.tick, m.name);
  return out;
}

// Looks the event up afresh on each call and gives null when no marker is at that tick.
CObjectMetaEventText* At(const CSong& song, int tick) {
  for (const MarkerEntry& m : ListMarkers(song))
    if (m.tick == tick) return m.event;
  return nullptr;
}

TEST(MarkerList, AddRenameMoveRemoveAndNeighbours) {
  CSong song;
  song.Reset();
  EXPECT_TRUE(ListMarkers(song).empty()) << "the new song's text is no marker";
  ASSERT_NE(AddMarker(song, 1920, "Refrain"), nullptr);
  ASSERT_NE(AddMarker(song, 0, "Intro"), nullptr);
  ASSERT_NE(AddMarker(song, 960, ""), nullptr);
  EXPECT_EQ(AddMarker(song, -1, "x"), nullptr);
  // Added as 1920, 0, 960 but listed by tick; an empty name still makes a marker.
  EXPECT_EQ(Shown(song), (std::vector<std::pair<int, std::string>>{{0, "Intro"}, {960, ""}, {1920, "Refrain"}}));
  EXPECT_EQ(song.GetModified(), 1);

  song.SetModified(0);
  // \xE9 is a single byte, é in Latin-1. The escape ends at the t, which is not a hex digit.
  EXPECT_EQ(RenameMarker(song, At(song, 960), "Pont \xE9t\xE9"), 1);
  EXPECT_EQ(RenameMarker(song, At(song, 960), "Pont \xE9t\xE9"), 0) << "the same name is no edit";
  EXPECT_EQ(MoveMarker(song, At(song, 0), 2880), 1);
  EXPECT_EQ(MoveMarker(song, At(song, 2880), -5), 0);
  EXPECT_EQ(MoveMarker(song, At(song, 2880), 2880), 0);
  EXPECT_EQ(Shown(song),
            (std::vector<std::pair<int, std::string>>{{960, "Pont \xE9t\xE9"}, {1920, "Refrain"}, {2880, "Intro"}}));
  // Other meta events and texts are no markers.
  CObjectMetaEventText* text = song.lists.infoTextHead;
  ASSERT_EQ(text->kind, kMetaText);
  EXPECT_EQ(RenameMarker(song, text, "x"), 0);
  EXPECT_EQ(RemoveMarker(song, text), 0);
  // Has the marker kind but is not in the song's list, so the kind alone does not make it
  // acceptable.
  CObjectMetaEventText stray(kMetaMarker);
  EXPECT_EQ(MoveMarker(song, &stray, 5), 0);

  EXPECT_EQ(PreviousMarkerTick(song, 1920), 960);
  // The search is strict: the marker standing at 960 is not its own predecessor, and -1 means
  // there is none.
  EXPECT_EQ(PreviousMarkerTick(song, 960), -1);
  EXPECT_EQ(NextMarkerTick(song, 960), 1920);
  EXPECT_EQ(NextMarkerTick(song, 0), 960);
  EXPECT_EQ(NextMarkerTick(song, 2880), -1);
  EXPECT_EQ(RemoveMarker(song, At(song, 1920)), 1);
  EXPECT_EQ(NextMarkerTick(song, 960), 2880);
  EXPECT_EQ(song.GetModified(), 1);
  char info[256];
  song.GetInfoText(kMetaText, info);
  EXPECT_STRNE(info, "") << "the information text stays";
}

TEST(MarkerList, EachEditIsOneUndoStep) {
  CSong song;
  song.Reset();
  AddMarker(song, 480, "A");
  // Leaves the history empty, so the undo in the loop can only reach the edit made there.
  song.history.Clear();
  const auto before = Shown(song);
  const struct {
    const char* name;
    void (*edit)(CSong&);
  } edits[] = {
      {"add", [](CSong& s) { AddMarker(s, 960, "B"); }},
      {"rename", [](CSong& s) { RenameMarker(s, ListMarkers(s)[0].event, "C"); }},
      {"move", [](CSong& s) { MoveMarker(s, ListMarkers(s)[0].event, 100); }},
      {"remove", [](CSong& s) { RemoveMarker(s, ListMarkers(s)[0].event); }},
  };
  for (const auto& e : edits) {
    {
      // The step closes when this object goes out of scope, so the inner braces must end before
      // Undo is called.
      EditStepScope step(song, "Marqueur");
      e.edit(song);
    }
    ASSERT_NE(Shown(song), before) << e.name;
    ASSERT_EQ(song.history.Undo(song), 1) << e.name;
    // Also the precondition for the next round: each edit counts on marker A being the first in
    // the list.
    EXPECT_EQ(Shown(song), before) << e.name;
  }
}

}  // namespace
