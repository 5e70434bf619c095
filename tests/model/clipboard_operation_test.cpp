/*
 * Runs copy, cut, paste and delete on a small two-sequence song and compares the whole song,
 * written as text, with what is expected. Most edits sit in a table: a case prepares selection and
 * clip, makes one edit, and the parameterised test checks text, modified flag and that a single
 * undo step restores the same bytes. The tests after the table cover what the text does not
 * compare: selection flags, the controller index, which lanes' events travel with notes, refusals
 * and release velocities. Clips are filled from the song's current selection, so selecting comes
 * before copying.
 */
#include "model/clipboard_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "tests/model/operation_test_support.h"

namespace {

using operation_test::SmallSong;
using operation_test::SongBytes;
using operation_test::SongText;

// Written as track, span and name, then the notes as start-end, pitch and velocity, then the other
// events by tick. The controller at 960 and the bend at 1000 both fall inside the third note,
// 960-1440, which the lane cases rely on.
const std::string kA = "t0 0-1920 A: 0-480 p60 v80 480-960 p61 v90 960-1440 p62 v100 1440-1920 p63 v110 960 cc7=90 1000 bend1/70";
const std::string kB = "t2 1920-3840 B: 1920-2160 p72 v64 2160-2400 p74 v65";

// `prepare` selects (and copies) what the case works on; `edit` is the step under test.
struct ClipCase {
  const char* name;
  // Runs before the bytes for the undo check are taken, so events it adds straight to the song
  // count as the starting state.
  std::function<void(SmallSong&, ClipboardContent&)> prepare;
  // Must make exactly one undo step and return 1; refusals, which return 0, are tested apart from
  // the table.
  std::function<int(SmallSong&, ClipboardContent&)> edit;
  // One text for each sequence of the song, untouched ones included, so a side effect on the other
  // sequence fails the case as well.
  std::vector<std::string> expected;
};

// Indices count notes only, from 0 in list order. Notes not named are set to 0, so an earlier
// selection in A does not survive the call.
void SelectNotesOfA(SmallSong& f, std::initializer_list<int> which) {
  int i = 0;
  for (CObjectEvent* e = f.a->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() != kStatusNote) continue;
    // The increment belongs to the search argument and runs once per note; the status check above
    // keeps controllers and bends from using up an index.
    static_cast<CObjectEventNote*>(e)->selected = std::find(which.begin(), which.end(), i++) != which.end() ? 1 : 0;
  }
}

// Selects A's third and fourth notes, which span 960-1920.
void SelectSecondHalfOfA(SmallSong& f) {
  int i = 0;
  for (CObjectEvent* e = f.a->firstEvent; e != nullptr; e = e->next) {
    if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = i++ >= 2 ? 1 : 0;
  }
}

// Key pressures inside A's notes of pitch 62 and 60, and a channel pressure at 1500.
void AddPressuresToA(SmallSong& f) {
  // The later tick is added first, so A's list is not in tick order; the edits under test have to
  // find events by tick and key, not by position.
  for (const auto& [tick, pitch] : {std::pair{1200, 62}, std::pair{200, 60}}) {
    CObjectEventKeyAfterTouch* k = f.song.AddKeyPressure(f.a);
    k->tick = tick;
    k->note = pitch;
    k->pressure = 30;
  }
  CObjectEventChannelPressure* p = f.song.AddChannelPressure(f.a);
  p->tick = 1500;
  p->pressure = 40;
}

// The number picks the controller, here 7; a pitch bend lane has no number to choose and gets 0.
const std::vector<LaneChoice> kVolumeAndBend = {{LaneKind::Controller, 7}, {LaneKind::PitchBend, 0}};

void CopyA(SmallSong& f, ClipboardContent& clip) {
  f.a->selected = 1;
  // A failed ASSERT leaves only this helper, not the calling test, so later checks may fail as a
  // consequence.
  ASSERT_EQ(CopySelectedSequences(f.song, clip), 1);
}

void CopyAAndB(SmallSong& f, ClipboardContent& clip) {
  f.a->selected = 1;
  f.b->selected = 1;
  ASSERT_EQ(CopySelectedSequences(f.song, clip), 1);
}

// Clip positions are relative to the start of what was copied. A pasted at 3840 puts its
// controller from 960 at 4800. A and B pasted at 4000 on track 5 land on tracks 5 and 7, with B at
// 4000 + 1920 = 5920.
std::vector<ClipCase> Cases() {
  return {
      {"copy A, paste at 3840 on its own track", CopyA,
       [](SmallSong& f, ClipboardContent& clip) { return PasteSequences(f.song, clip, 3840, -1); },
       {kA, kB, "t0 3840-5760 A: 3840-4320 p60 v80 4320-4800 p61 v90 4800-5280 p62 v100 5280-5760 p63 v110 4800 cc7=90 4840 bend1/70"}},
      {"copy A and B, paste on track 5 keeps spacing and tracks", CopyAAndB,
       [](SmallSong& f, ClipboardContent& clip) { return PasteSequences(f.song, clip, 4000, 5); },
       {kA, kB,
        "t5 4000-5920 A: 4000-4480 p60 v80 4480-4960 p61 v90 4960-5440 p62 v100 5440-5920 p63 v110 4960 cc7=90 5000 bend1/70",
        "t7 5920-7840 B: 5920-6160 p72 v64 6160-6400 p74 v65"}},
      {"a sequence that would fall below the last track goes to it",
       [](SmallSong& f, ClipboardContent& clip) {
         CopyAAndB(f, clip);
         // Emptying A's copy shows that a sequence without events is still pasted, with its span
         // and name. B, two tracks below A, would land on 17 and is held at 15.
         clip.sequences[0].events.clear();
       },
       [](SmallSong& f, ClipboardContent& clip) { return PasteSequences(f.song, clip, 0, 15); },
       {kA, kB, "t15 0-1920 A:", "t15 1920-3840 B: 1920-2160 p72 v64 2160-2400 p74 v65"}},
      {"cut B", [](SmallSong& f, ClipboardContent&) { f.b->selected = 1; },
       [](SmallSong& f, ClipboardContent& clip) {
         const int done = CutSelectedSequences(f.song, clip);
         // EXPECT, since ASSERT does not compile in a function that returns a value.
         EXPECT_EQ(clip.sequences.size(), 1u);
         return done;
       },
       {kA}},
      {"copy two notes, paste them into B past its end: B grows",
       [](SmallSong& f, ClipboardContent& clip) {
         // The two notes span 960-1920, so pasting at 3600 shifts them by 2640. The last one ends
         // at 4560, past B's end of 3840, and B's end moves there.
         SelectSecondHalfOfA(f);
         ASSERT_EQ(CopySelectedNotes(f.song, f.a, clip), 1);
       },
       [](SmallSong& f, ClipboardContent& clip) { return PasteEvents(f.song, f.b, clip, 3600); },
       {kA, "t2 1920-4560 B: 1920-2160 p72 v64 2160-2400 p74 v65 3600-4080 p62 v100 4080-4560 p63 v110"}},
      {"cut two notes", [](SmallSong& f, ClipboardContent&) { SelectSecondHalfOfA(f); },
       [](SmallSong& f, ClipboardContent& clip) { return CutSelectedNotes(f.song, f.a, clip); },
       {"t0 0-1920 A: 0-480 p60 v80 480-960 p61 v90 960 cc7=90 1000 bend1/70", kB}},
      {"notes pasted in the arrangement make a sequence",
       [](SmallSong& f, ClipboardContent& clip) {
         // With track -1 the new sequence goes to track 0, where the notes came from, and is as
         // long as their span: 7680 to 8640.
         SelectSecondHalfOfA(f);
         ASSERT_EQ(CopySelectedNotes(f.song, f.a, clip), 1);
       },
       [](SmallSong& f, ClipboardContent& clip) { return PasteSequences(f.song, clip, 7680, -1); },
       {kA, kB, "t0 7680-8640 Nouveau: 7680-8160 p62 v100 8160-8640 p63 v110"}},
      {"a clip of another resolution is counted in the song's",
       [](SmallSong& f, ClipboardContent& clip) {
         clip.kind = ClipKind::kEvents;
         clip.ticksPerQuarter = 96;
         // Going from 96 to 480 ticks per quarter multiplies by 5: the note 0-48 becomes 0-240 and
         // 96-97 becomes 480-485, which pasted at 2400 gives 2880-2885.
         clip.events = {ClipEvent{0, 48, 40, 90, 0, kStatusNote}, ClipEvent{96, 97, 41, 91, 0, kStatusNote}};
         clip.Rescale(f.song.GetTicksPerQuarter());
       },
       [](SmallSong& f, ClipboardContent& clip) { return PasteEvents(f.song, f.b, clip, 2400); },
       {kA, "t2 1920-3840 B: 1920-2160 p72 v64 2160-2400 p74 v65 2400-2640 p40 v90 2880-2885 p41 v91"}},
      {"notes copied with the lanes shown bring the lanes' events of their span",
       [](SmallSong& f, ClipboardContent& clip) {
         // The notes' span starts at 960, so the controller at 960 has offset 0 and lands at 3600,
         // and the bend at 1000 lands at 3640.
         SelectSecondHalfOfA(f);
         ASSERT_EQ(CopySelectedNotes(f.song, f.a, clip, kVolumeAndBend), 1);
       },
       [](SmallSong& f, ClipboardContent& clip) { return PasteEvents(f.song, f.b, clip, 3600); },
       {kA,
        "t2 1920-4560 B: 1920-2160 p72 v64 2160-2400 p74 v65 3600-4080 p62 v100 4080-4560 p63 v110 3600 cc7=90 "
        "3640 bend1/70"}},
      {"an event at the span's end stays behind",
       [](SmallSong& f, ClipboardContent& clip) {
         SelectNotesOfA(f, {1});  // 480-960: cc7 sits at 960
         ASSERT_EQ(CopySelectedNotes(f.song, f.a, clip, kVolumeAndBend), 1);
       },
       [](SmallSong& f, ClipboardContent& clip) { return PasteEvents(f.song, f.b, clip, 2400); },
       {kA, "t2 1920-3840 B: 1920-2160 p72 v64 2160-2400 p74 v65 2400-2880 p61 v90"}},
      {"cut notes take the lanes' events with them, the others stay",
       [](SmallSong& f, ClipboardContent&) {
         AddPressuresToA(f);
         SelectSecondHalfOfA(f);
       },
       [](SmallSong& f, ClipboardContent& clip) {
         // The bend at 1000 and the channel pressure at 1500 lie in the span too, but their lanes
         // are not listed, so they stay in A.
         const int done = CutSelectedNotes(f.song, f.a, clip,
                                           {{LaneKind::Controller, 7}, {LaneKind::KeyPressure, 0}});
         EXPECT_EQ(clip.events.size(), 4u);  // two notes, cc7, the pressure of p62
         return done;
       },
       {"t0 0-1920 A: 0-480 p60 v80 480-960 p61 v90 1000 bend1/70 200 kp60=30 1500 cp=40", kB}},
      {"pasted lanes' events replace those of their lane over the span pasted",
       [](SmallSong& f, ClipboardContent& clip) {
         AddPressuresToA(f);
         SelectSecondHalfOfA(f);
         // Offsets count from 960: controller 0, key pressure 240, channel pressure 540. Pasted at
         // 480 they land at 480, 720 and 1020. Notes already there are kept, even where the pasted
         // ones overlap them.
         ASSERT_EQ(CopySelectedNotes(f.song, f.a, clip,
                                     {{LaneKind::Controller, 7}, {LaneKind::ChannelPressure, 0},
                                      {LaneKind::KeyPressure, 0}}),
                   1);
       },
       // Over 480-1440 cc7 at 960 and the pressure of p62 at 1200 give way; the bend (not
       // carried), the pressure of p60 (another key) and the channel pressure at 1500 stay.
       [](SmallSong& f, ClipboardContent& clip) { return PasteEvents(f.song, f.a, clip, 480); },
       {"t0 0-1920 A: 0-480 p60 v80 480-960 p61 v90 960-1440 p62 v100 1440-1920 p63 v110 1000 bend1/70 "
        "200 kp60=30 1500 cp=40 480-960 p62 v100 960-1440 p63 v110 480 cc7=90 720 kp62=30 1020 cp=40",
        kB}},
      {"delete the selected notes", [](SmallSong& f, ClipboardContent&) { SmallSong::SelectNotes(f.b); },
       [](SmallSong& f, ClipboardContent&) { return DeleteSelectedNotesStep(f.song, f.b); },
       {kA, "t2 1920-3840 B:"}},
  };
}

class ClipboardCases : public testing::TestWithParam<size_t> {};

// The parameter is an index into the table, so test names carry only a number; the case's name is
// in the failure messages.
TEST_P(ClipboardCases, GiveTheEventsInOneStepThatUndoesToTheSameBytes) {
  const ClipCase c = Cases()[GetParam()];
  SmallSong f;
  ClipboardContent clip;
  c.prepare(f, clip);
  // Taken after prepare, because AddPressuresToA changes the song directly and undo must lead back
  // to that state, not to the fresh song.
  const std::vector<uint8_t> before = SongBytes(f.song);
  ASSERT_EQ(c.edit(f, clip), 1) << c.name;
  EXPECT_EQ(SongText(f.song), c.expected) << c.name;
  EXPECT_EQ(f.song.GetModified(), 1);
  operation_test::ExpectOneUndoableStep(f.song, before);
}

// The range follows the table's size, so a case added there runs without a change here.
INSTANTIATE_TEST_SUITE_P(Clipboard, ClipboardCases, testing::Range<size_t>(0, Cases().size()));

TEST(Clipboard, PastedSelectionsReplaceTheOldOnes) {
  SmallSong f;
  ClipboardContent clip;
  CopyA(f, clip);
  ASSERT_EQ(PasteSequences(f.song, clip, 3840, -1), 1);
  EXPECT_EQ(f.a->selected, 0);
  EXPECT_EQ(f.song.lists.sequenceTail->selected, 1);
  EXPECT_EQ(f.song.GetCurrentSequence(), f.song.lists.sequenceTail);
  // Pasted at 3840 with A's length of 1920, the copy ends at 5760, the new end of the song.
  EXPECT_EQ(f.song.GetSongEnd(), 5760);
  // The controller pasted is in the song's index, for its new place.
  int indexed = 0;
  // A's controller at 960 moves by 3840 to 4800. Its original entry keeps its own tick and is not
  // counted.
  for (const ControllerIndexEntry* e = f.song.lists.indexHead; e != nullptr; e = e->next) indexed += e->tick == 4800;
  EXPECT_EQ(indexed, 1);

  ClipboardContent notes;
  SmallSong::SelectNotes(f.b);
  ASSERT_EQ(CopySelectedNotes(f.song, f.b, notes), 1);
  ASSERT_EQ(PasteEvents(f.song, f.b, notes, 3000), 1);
  int selected = 0;
  for (const CObjectEvent* e = f.b->firstEvent; e != nullptr; e = e->next) {
    // The cast has no status check, which holds only while B contains nothing but notes.
    selected += static_cast<const CObjectEventNote*>(e)->selected;
  }
  // B now has four notes; a count of 4 would mean the two copied ones had stayed selected.
  EXPECT_EQ(selected, 2);
}

// Only the lanes shown come along: notes 0-1440 hold cc7 and the bend in their span.
TEST(Clipboard, NotesBringOnlyTheLanesShown) {
  SmallSong f;
  SelectNotesOfA(f, {0, 1, 2});
  // Each pair gives the lanes shown and the events expected, the three notes included. Controller
  // 1 and the program lane have no events in A, and 200 is no valid controller number, so these
  // add nothing.
  const std::vector<std::pair<std::vector<LaneChoice>, size_t>> cases = {
      {{}, 3}, {{{LaneKind::Controller, 1}}, 3}, {{{LaneKind::Controller, 7}}, 4}, {kVolumeAndBend, 5},
      {{{LaneKind::Controller, 200}, {LaneKind::Program, 0}}, 3}};
  for (const auto& [lanes, count] : cases) {
    ClipboardContent clip;
    ASSERT_EQ(CopySelectedNotes(f.song, f.a, clip, lanes), 1);
    EXPECT_EQ(clip.events.size(), count) << lanes.size();
  }
}

// The order matters: the first calls need an empty selection and an empty clip. CopyA then fills
// the clip, so the sequence pastes after it are refused for their position or track alone.
TEST(Clipboard, RefusesWhatCannotApplyAndChangesNothing) {
  SmallSong f;
  ClipboardContent clip;
  EXPECT_EQ(CopySelectedSequences(f.song, clip), 0);  // nothing selected
  EXPECT_EQ(CopySelectedNotes(f.song, f.a, clip), 0);
  EXPECT_EQ(CutSelectedSequences(f.song, clip), 0);
  EXPECT_EQ(CutSelectedNotes(f.song, f.a, clip), 0);
  EXPECT_EQ(PasteSequences(f.song, clip, 0, -1), 0);  // empty clip
  EXPECT_EQ(PasteEvents(f.song, f.a, clip, 0), 0);
  CopyA(f, clip);
  EXPECT_EQ(PasteSequences(f.song, clip, -1, -1), 0);
  // Tracks run from 0 to 15, while -1 is a valid argument that keeps the sequences' own tracks.
  EXPECT_EQ(PasteSequences(f.song, clip, 0, 16), 0);
  EXPECT_EQ(PasteSequences(f.song, clip, INT32_MAX - 100, -1), 0);  // would end past the last tick
  EXPECT_EQ(PasteEvents(f.song, nullptr, clip, 0), 0);
  // CopyA succeeded in between, so this also shows that copying makes no undo step and leaves the
  // song unmodified.
  EXPECT_EQ(f.song.history.StepCount(), 0u);
  EXPECT_EQ(f.song.GetModified(), 0);
  EXPECT_EQ(CountSequences(f.song), 2);
}

}  // namespace

// A note's release velocity goes with it, copied as a note or with its sequence.
TEST(Clipboard, NotesKeepTheirReleaseVelocity) {
  SmallSong f;
  int release = 40;
  for (CObjectEvent* e = f.a->firstEvent; e != nullptr; e = e->next) {
    // A's four notes get 40, 41, 42 and 43, all different, so a value that ends up on another note
    // or is lost shows.
    if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->releaseVelocity = static_cast<uint8_t>(release++);
  }
  auto releases = [](const CSequence* s) {
    std::vector<int> out;
    for (const CObjectEvent* e = s->firstEvent; e != nullptr; e = e->next) {
      if (e->GetStatus() == kStatusNote) out.push_back(static_cast<const CObjectEventNote*>(e)->releaseVelocity);
    }
    // Sorted so that the comparison does not depend on where pasting puts notes in the list.
    std::sort(out.begin(), out.end());
    return out;
  };
  ClipboardContent notes;
  SelectNotesOfA(f, {1, 2});
  ASSERT_EQ(CopySelectedNotes(f.song, f.a, notes), 1);
  ASSERT_EQ(PasteEvents(f.song, f.b, notes, 3000), 1);
  // The zeros are B's own two notes; 41 and 42 come from A's second and third.
  EXPECT_EQ(releases(f.b), (std::vector<int>{0, 0, 41, 42}));

  ClipboardContent sequences;
  CopyA(f, sequences);
  ASSERT_EQ(PasteSequences(f.song, sequences, 3840, -1), 1);
  EXPECT_EQ(releases(f.song.lists.sequenceTail), (std::vector<int>{40, 41, 42, 43}));
}
