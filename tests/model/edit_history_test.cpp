/*
 * Proves that undo and redo restore a song by saving it to a file and comparing the bytes before
 * and after. A table of named edits runs against a fixture song, first each edit alone on a fresh
 * song, then one after another on the same song. An edit usually runs inside a gesture, which
 * opens a step, lets the edit tell the history what it is about to change, and closes the step.
 * Further tests cover the modified flag, gestures that leave nothing changed, editor windows, the
 * history's limits, and a song altered outside the history.
 */
#include "model/edit_history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "files/qrl_file.h"
#include "files/smf_import.h"
#include "model/song.h"
#include "tests/model/song_test_support.h"
#include "views/arrangement/arrangement_geometry.h"
#include "views/arrangement/sequence_drag.h"
#include "views/editors/matrix_view.h"
#include "views/editors/note_drag.h"

namespace {

using Bytes = std::vector<char>;

// Sees only what Save writes, so state that is not in the file, such as the controller index, has
// to be checked separately.
Bytes SongBytes(CSong& song) {
  // One file per test: CTest runs the cases in parallel.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "_" + test->name();
  // Parameterized tests have slashes in both names, as in EveryEdit/EditKinds; left in the path,
  // they would point into a directory that does not exist.
  for (char& ch : name) {
    if (ch == '/') ch = '_';
  }
  // Repeated calls within one test reuse this path, which works because each call reads the file
  // back before the next one saves.
  const std::string path = testing::TempDir() + name + ".qrl";
  // Saving clears the modified flag; keep it as the test left it.
  const int modified = song.GetModified();
  // An ASSERT macro would not compile here, since it returns without a value and this function
  // returns bytes.
  EXPECT_EQ(Save(song, path.c_str()), 1);
  // Only a set flag needs putting back, because the save has already left it clear.
  if (modified) song.SetModified();
  std::ifstream in(path, std::ios::binary);
  // The stream buffer iterator copies raw bytes without skipping whitespace, and the empty braces
  // make the end-of-stream iterator.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The saved bytes with every selection mark cleared first (selecting is no step).
Bytes UnselectedBytes(CSong& song) {
  song.DeselectAll();
  for (CSequence* s = song.lists.sequenceHead; s != nullptr; s = s->next) {
    for (CObjectEvent* e = s->firstEvent; e != nullptr; e = e->next) {
      // The status is checked before the cast because the list mixes event types, and only a note
      // may be treated as CObjectEventNote.
      if (e->GetStatus() == kStatusNote) static_cast<CObjectEventNote*>(e)->selected = 0;
    }
  }
  for (CObjectEvent* e = song.lists.tempoHead; e != nullptr; e = e->next) {
    // The cast relies on the tempo list holding nothing but tempo events.
    static_cast<CObjectMetaEventTempo*>(e)->selected = 0;
  }
  return SongBytes(song);
}

// Equal bytes, or where they first differ.
testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  // If one file is a prefix of the other, the loop stops at the shorter length: sizes 10 and 12
  // with equal beginnings report byte 10.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                     << ", first difference at byte " << at;
}

// Arrangement x of a tick and y inside a track (zoom 10, lane height 25, no scroll).
int ArrX(const CSong& song, int tick) { return 10 + tick * song.GetZoom() / song.GetTicksPerQuarter(); }
// Aims at the middle of the lane: track 2 covers y 50 to 74 and gives 62.
int ArrY(int track) { return track * 25 + 12; }
// Matrix coordinates for the fixture's view: 100 pixels a quarter, pitch 119 at y 0.
int MatX(int tick) { return 10 + tick * 100 / 480; }
// Aims at the middle of a row ten pixels high: pitch 60 covers y 590 to 599 and gives 595.
int MatY(int pitch) { return (119 - pitch) * 10 + 5; }

// A song with content in every list an edit can reach.
struct EditFixture {
  CSong song;
  RecordingObserver observer;
  // The song owns the sequences. These pointers are only borrowed and stop being valid once an
  // edit deletes their sequence; undoing the deletion does not revive them.
  CSequence* a = nullptr;  // track 0, 0–1920, notes and controllers
  CSequence* b = nullptr;  // track 0, 3840–5760
  CSequence* c = nullptr;  // track 2, 1920–3840
  MatrixView view;
  SequenceDrag sequenceDrag;
  NoteDrag noteDrag;

  EditFixture() {
    song.SetObserver(&observer);
    song.Reset();
    a = MakeSequence(song, 0, 0, 1920, "Alpha");
    AddNoteAt(song, a, 0, 480, 60);
    AddNoteAt(song, a, 480, 960, 64);
    CObjectEventProgramChange* program = song.AddProgramChange(a);
    program->tick = 0;
    program->program = 5;
    // Indexed only after tick and program are set, since an index entry carries a tick of its own.
    // The second argument is the track of the sequence.
    song.IndexControllerEvent(program, 0);
    CObjectEventControlChange* change = song.AddControlChange(a);
    change->tick = 240;
    change->value = 90;
    song.IndexControllerEvent(change, 0);
    b = MakeSequence(song, 0, 3840, 5760, "Beta");
    AddNoteAt(song, b, 3840, 4320, 67);
    c = MakeSequence(song, 2, 1920, 3840, "Gamma");
    AddNoteAt(song, c, 1920, 2400, 48);
    song.SetTempo(3840, 90);
    // Laid out as in a MIDI time signature event: the numerator, then the denominator as a power
    // of two (2 stands for 4), then two clock values.
    const uint8_t threeFour[4] = {3, 2, 24, 8};
    song.SetTimeSignature(7680, threeFour);
    // The length is passed explicitly and counts the eight characters without the terminator.
    song.SetInfoText(kMetaCopyright, "(c) nous", 8);
    view.sequence = a;
    view.offsetY = 0;
    // Everything above was built outside a step, so the history is still empty and this unmodified
    // song is the state that undoing everything must reach.
    song.SetModified(0);
  }

  // Leaves exactly one sequence marked, so a later TouchSelectedSequences takes in that sequence
  // and no other.
  void Select(CSequence* only) {
    song.DeselectAll();
    only->selected = 1;
    song.SetCurrentSequence(only);
  }
  // One gesture: the bracket every view puts around an edit.
  void Gesture(const std::function<void(CSong&, EditHistory&)>& edit, const char* name = "edit") {
    // Touch calls belong inside this bracket and ahead of the change, because they keep the
    // content as it is at that moment. Content deleted without being kept costs the whole history.
    song.history.BeginStep(song, name);
    edit(song, song.history);
    song.history.EndStep(song);
  }
};

struct EditCase {
  // Also becomes part of the generated test name, so two cases must still differ once punctuation
  // and spaces are replaced.
  const char* name;
  // May record several steps; the tests therefore undo until nothing is left instead of once.
  std::function<void(EditFixture&)> edit;
  // Selection before the gesture: not part of the step, so done before the bytes are taken.
  std::function<void(EditFixture&)> select = nullptr;
};

// A static local is built on first use, so the table exists whenever the test registration asks
// for its size, and references into it stay valid.
const std::vector<EditCase>& EditCases() {
  static const std::vector<EditCase> cases = {
      {"create sequence", [](EditFixture& f) {
         // The sequence is new and lane 5 is empty, so there is no earlier content to touch.
         f.Gesture([&](CSong& s, EditHistory&) { SequenceDrag::CreateSequenceAt(s, ArrX(s, 100), ArrY(5)); });
       }},
      {"move sequence to another lane, one step for the drag", [](EditFixture& f) {
         
         f.Gesture([&](CSong& s, EditHistory& h) {
           h.TouchSelectedSequences(s);
           f.sequenceDrag.SelectSequenceAt(s, ArrX(s, 100), ArrY(0), SelectionMode::Replace, nullptr);
           // Nine moves inside one bracket: x grows from 0 to 80 while x / 20 takes the lane from
           // 0 to 4, one lane for every second move.
           for (int x = 0; x <= 80; x += 10) f.sequenceDrag.MoveSelected(s, ArrX(s, 100) + x, ArrY(x / 20));
         });
       }, [](EditFixture& f) { f.Select(f.a); }},
      {"resize sequence", [](EditFixture& f) {
         
         f.Gesture([&](CSong& s, EditHistory& h) {
           h.TouchSelectedSequences(s);
           // The pointer is at about tick 6720, which is 960 past Beta's end at 5760.
           SequenceDrag::ResizeSelected(s, ArrX(s, 5760 + 960));
         });
       }, [](EditFixture& f) { f.Select(f.b); }},
      {"duplicate by dragging", [](EditFixture& f) {
         
         f.Gesture([&](CSong& s, EditHistory& h) {
           h.TouchSelectedSequences(s);
           f.sequenceDrag.SelectSequenceAt(s, ArrX(s, 2000), ArrY(2), SelectionMode::Replace, nullptr);
           // The step holds two changes: the copy made here and the move from lane 2 to lane 4
           // that follows.
           s.DuplicateSelected();
           f.sequenceDrag.MoveSelected(s, ArrX(s, 2000), ArrY(4));
         });
       }, [](EditFixture& f) { f.Select(f.c); }},
      {"split", [](EditFixture& f) {
         
         f.Gesture([&](CSong& s, EditHistory& h) {
           h.TouchSelectedSequences(s);
           // Tick 400 becomes x 10 + 400 * 10 / 480 = 18, and whole pixels lose the remainder, so
           // the cut need not fall exactly on 400. It is aimed inside Alpha's first note, 0 to
           // 480.
           s.SplitSelected(ArrangementGeometry(s).XToTick(ArrX(s, 400)));
         });
       }, [](EditFixture& f) { f.Select(f.a); }},
      {"merge", [](EditFixture& f) {
         
         f.Gesture([&](CSong& s, EditHistory& h) {
           // Only Alpha is selected, but a merge also reaches Beta on the same track. Touching
           // just the selected sequences would leave Beta's content unkept.
           h.TouchSelectedTracks(s);
           s.MergeSelected();
         });
       }, [](EditFixture& f) { f.Select(f.a); }},
      {"delete", [](EditFixture& f) {
                  // Called without a gesture because this history method records its step itself.
                  f.song.history.DeleteSelectedSequences(f.song);
       }, [](EditFixture& f) {
         f.Select(f.a);
         // With two neighbours in the list deleted together, undo has to put back both and in the
         // right order.
         f.b->selected = 1;
       }},
      {"rename and information texts", [](EditFixture& f) {
         f.Gesture([&](CSong& s, EditHistory& h) {
           h.TouchSequence(f.c);
           // Written straight into the field, so no song method takes part; the touch just before
           // is what lets undo restore the old name.
           std::snprintf(f.c->name, sizeof f.c->name, "%s", "Renamed");
           s.SetInfoText(kMetaCopyright, nullptr, 0);
           s.SetInfoText(kMetaLyric, "la la", 5);
           s.SetIncludeInfo(0);
         });
       }},
      {"add note", [](EditFixture& f) {
         f.Gesture([&](CSong& s, EditHistory& h) {
           h.TouchSequence(f.view.sequence);
           NoteDrag::CreateNoteAt(s, &f.view, MatX(1200), MatY(72));
         });
       }},
      {"move notes, one step for the drag", [](EditFixture& f) {
         f.Gesture([&](CSong& s, EditHistory& h) {
           h.TouchSequence(f.view.sequence);
           CObjectEventNote* dragged = f.noteDrag.SelectNoteAt(s, &f.view, MatX(100), MatY(60), SelectionMode::Replace, nullptr);
           // The pointer goes right by 25 pixels and up by 5 at a time. From y 595 it passes 590,
           // 585, 580 and 575, which are the rows of pitches 60, 61, 61 and 62.
           for (int x = 0; x <= 100; x += 25) f.noteDrag.MoveSelectedNotes(s, &f.view, MatX(100) + x, MatY(60) - x / 5, dragged);
         });
       }},
      // As the matrix editor records a drag: the selected notes' values, not the sequence.
      {"move two notes recorded by their values", [](EditFixture& f) {
         f.Gesture([&](CSong& s, EditHistory& h) {
           // Add keeps the second note selected; Replace would leave only the pressed one, and the
           // drag would move a single note.
           CObjectEventNote* dragged = f.noteDrag.SelectNoteAt(s, &f.view, MatX(100), MatY(60), SelectionMode::Add, nullptr);
           // Must follow the press, because it keeps the values of the notes that are selected at
           // this moment.
           h.TouchSelectedNotes(f.view.sequence);
           for (int x = 0; x <= 100; x += 25) f.noteDrag.MoveSelectedNotes(s, &f.view, MatX(100) + x, MatY(60) - x / 5, dragged);
         });
       }, [](EditFixture& f) {
         f.noteDrag.SelectNoteAt(f.song, &f.view, MatX(100), MatY(60), SelectionMode::Replace, nullptr);
         // Tick 600 lies in Alpha's second note, 480 to 960 at pitch 64, so both of its notes are
         // now selected.
         f.noteDrag.SelectNoteAt(f.song, &f.view, MatX(600), MatY(64), SelectionMode::Add, nullptr);
       }},
      {"resize a note recorded by its values", [](EditFixture& f) {
         f.Gesture([&](CSong& s, EditHistory& h) {
           CObjectEventNote* dragged = f.noteDrag.SelectNoteAt(s, &f.view, MatX(470), MatY(60), SelectionMode::Replace, nullptr);
           h.TouchSelectedNotes(f.view.sequence);
           // The pointer stands at tick 710, past the note's end at 480, so the note grows.
           NoteDrag::ResizeSelectedNotes(s, &f.view, MatX(470 + 240), dragged);
         });
       }, [](EditFixture& f) { f.noteDrag.SelectNoteAt(f.song, &f.view, MatX(470), MatY(60), SelectionMode::Replace, nullptr); }},
      {"resize note", [](EditFixture& f) {
         f.Gesture([&](CSong& s, EditHistory& h) {
           // The same resize as in the case above, but here the history keeps the whole sequence
           // instead of the selected notes' values.
           h.TouchSequence(f.view.sequence);
           CObjectEventNote* dragged = f.noteDrag.SelectNoteAt(s, &f.view, MatX(470), MatY(60), SelectionMode::Replace, nullptr);
           NoteDrag::ResizeSelectedNotes(s, &f.view, MatX(470 + 240), dragged);
         });
       }},
      {"delete notes of a pitch", [](EditFixture& f) {
         f.Gesture([&](CSong& s, EditHistory& h) {
           // Deleting changes the event list itself, so the sequence is kept rather than the
           // values of single notes.
           h.TouchSequence(f.view.sequence);
           s.SelectNotesOfPitch(64, f.view.sequence);
           s.DeleteSelectedNotes(f.view.sequence);
         });
       }},
      {"tempo map", [](EditFixture& f) {
         f.Gesture([](CSong& s, EditHistory&) { s.SetTempo(1920, 140); });
         f.Gesture([](CSong& s, EditHistory&) {
           // The fixture already has tempo 90 at this tick, so setting it again brings no new
           // value; the deletion after it acts on whichever tempos are selected.
           s.SetTempo(3840, 90);
           s.DeleteSelectedTempos();
         });
       }},
      {"signature", [](EditFixture& f) {
         // The denominator is again a power of two: 3 stands for 8.
         const uint8_t sixEight[4] = {6, 3, 24, 8};
         f.Gesture([&](CSong& s, EditHistory&) { s.SetTimeSignature(1920, sixEight); });
       }},
      {"track state: mute, instrument, mixer", [](EditFixture& f) {
         // Three gestures make three separate steps, so undo has to take them back in reverse
         // order.
         f.Gesture([](CSong& s, EditHistory&) { s.ToggleTrackMute(3); });
         f.Gesture([](CSong& s, EditHistory&) { s.SetTrackProgram(1, 0, 40); });
         f.Gesture([](CSong& s, EditHistory&) {
           s.ChangeTrackVolume(2, -30);
           s.ChangeTrackBalance(2, 20);
           s.ToggleTrackBalanceOn(2);
         });
       }},
      {"locators and metronome", [](EditFixture& f) {
         f.Gesture([](CSong& s, EditHistory&) {
           s.ChangeLocatorStart(1920);
           s.ChangeLocatorEnd(3840);
         });
         f.Gesture([](CSong& s, EditHistory&) {
           // A local copy is changed and handed back whole, so the song's settings change only
           // through SetMetronome, inside the step.
           MetronomeSettings clicks = s.GetMetronome();
           clicks.barNote = 76;
           s.SetMetronome(clicks);
           s.SetMetronomeOn(1);
         });
       }},
      {"import into the song", [](EditFixture& f) {
         std::ifstream in(std::string(QUORLA_TEST_DATA) + "/format1_tracks.mid", std::ios::binary);
         const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
         // A failure here leaves only this lambda. The calling test goes on and then fails too,
         // because the edit changed nothing.
         ASSERT_FALSE(file.empty());
         // The file's channels 1 and 3 append to the sequences of tracks 0 and 2.
         const CObjectEvent* lastOfA = f.a->lastEvent;
         f.Gesture([&](CSong& s, EditHistory& h) {
           h.NoteAppendsToAllSequences(s);
           ImportMidiBytes(s, file.data(), file.size(), "x.mid");
         });
         // Without this check the case could pass with an import that only made new sequences, and
         // undoing appended events would go untested.
         EXPECT_NE(f.a->lastEvent, lastOfA);
       }},
      {"import of system exclusive, lyrics and a second chunk on one channel", [](EditFixture& f) {
         // One chunk: a reset, a lyric and a note on channel 1; a second named one on channel 1.
         const std::vector<uint8_t> file = {
             'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
             'M', 'T', 'r', 'k', 0, 0, 0, 26, 0, 0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0, 0xFF, 0x05, 2, 'l', 'a',
             0, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0, 0xFF, 0x2F, 0,
             'M', 'T', 'r', 'k', 0, 0, 0, 17, 0, 0xFF, 0x03, 1, 'B', 0, 0x90, 62, 100, 0x60, 0x80, 62, 0, 0, 0xFF,
             0x2F, 0};
         f.Gesture([&](CSong& s, EditHistory& h) {
           h.NoteAppendsToAllSequences(s);
           ImportMidiBytes(s, file.data(), file.size(), "y.mid");
         });
         // The fixture adds no system exclusive data, so an entry here must come from the import.
         EXPECT_NE(f.song.lists.sysExHead, nullptr);
       }},
  };
  return cases;
}

// The parameter is an index into EditCases, which keeps it a plain number; the readable name is
// made at registration.
class EditKinds : public testing::TestWithParam<size_t> {};

TEST_P(EditKinds, UndoAndRedoGiveBackTheSavedBytes) {
  const EditCase& edit = EditCases()[GetParam()];
  EditFixture f;
  if (edit.select) edit.select(f);
  const Bytes before = SongBytes(f.song);
  // The index is counted separately because a stale or missing entry would not show up in the
  // saved bytes.
  const int indexBefore = CountIndexEntries(f.song);
  edit.edit(f);
  const Bytes after = SongBytes(f.song);
  const int indexAfter = CountIndexEntries(f.song);
  // An edit that does nothing would satisfy every comparison below, so it has to fail here.
  ASSERT_NE(after, before) << edit.name << " changed nothing";
  ASSERT_TRUE(f.song.history.CanUndo());
  while (f.song.history.CanUndo()) ASSERT_EQ(f.song.history.Undo(f.song), 1);
  EXPECT_TRUE(SameBytes(SongBytes(f.song), before)) << edit.name;
  EXPECT_EQ(CountIndexEntries(f.song), indexBefore) << edit.name;
  while (f.song.history.CanRedo()) ASSERT_EQ(f.song.history.Redo(f.song), 1);
  EXPECT_TRUE(SameBytes(SongBytes(f.song), after)) << edit.name;
  EXPECT_EQ(CountIndexEntries(f.song), indexAfter) << edit.name;
  // Exchanging back and forth wears nothing out.
  while (f.song.history.CanUndo()) ASSERT_EQ(f.song.history.Undo(f.song), 1);
  EXPECT_TRUE(SameBytes(SongBytes(f.song), before)) << edit.name;
}

INSTANTIATE_TEST_SUITE_P(EveryEdit, EditKinds, testing::Range<size_t>(0, EditCases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                           std::string name = EditCases()[info.param].name;
                           for (char& ch : name) {
                             // GoogleTest accepts only letters, digits and underscores, and the
                             // names must be unique. "tempo map" becomes "tempo_map". The cast is
                             // needed because isalnum is undefined for negative char values.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(EditHistory, MixedEditsUndoneAllTheWayGiveTheOriginalBytes) {
  EditFixture f;
  // Taken without selection marks, since the cases select things outside their steps and undo does
  // not bring those marks back.
  const Bytes original = UnselectedBytes(f.song);
  for (const EditCase& edit : EditCases()) {
    // Each edit works on what the previous ones left; the pointers of the fixture may be gone.
    f.a = f.song.lists.sequenceHead;
    f.b = f.a != nullptr ? f.a->next : nullptr;
    f.c = f.b != nullptr ? f.b->next : nullptr;
    // The cases use a, b and c without checking them, so an edit is skipped when earlier ones left
    // fewer than three sequences.
    if (f.c == nullptr) continue;
    // The view must follow as well, or the note edits would work through a pointer to a sequence
    // that may be deleted.
    f.view.sequence = f.a;
    if (edit.select) edit.select(f);
    edit.edit(f);
  }
  // Cases can be skipped above, so this makes sure that a long enough history was really built.
  ASSERT_GT(f.song.history.StepCount(), 10u);
  const Bytes last = UnselectedBytes(f.song);
  while (f.song.history.CanUndo()) ASSERT_EQ(f.song.history.Undo(f.song), 1);
  EXPECT_TRUE(SameBytes(UnselectedBytes(f.song), original));
  while (f.song.history.CanRedo()) ASSERT_EQ(f.song.history.Redo(f.song), 1);
  EXPECT_TRUE(SameBytes(UnselectedBytes(f.song), last));
}

TEST(EditHistory, ModifiedFlagFollowsTheSavedStep) {
  EditFixture f;
  CSong& song = f.song;
  f.Gesture([](CSong& s, EditHistory&) { s.SetTempo(960, 100); });
  EXPECT_EQ(song.GetModified(), 1);
  song.SetModified(0);  // as a save does
  f.Gesture([](CSong& s, EditHistory&) { s.SetTempo(1920, 110); });
  EXPECT_EQ(song.GetModified(), 1);
  // Noted so that the check below shows that undo itself notifies the observer, not just the edits
  // before it.
  const int updates = f.observer.menuUpdates;
  song.history.Undo(song);
  EXPECT_EQ(song.GetModified(), 0) << "back at the saved state";
  EXPECT_GT(f.observer.menuUpdates, updates);
  song.history.Undo(song);
  EXPECT_EQ(song.GetModified(), 1) << "before the saved state";
  song.history.Redo(song);
  EXPECT_EQ(song.GetModified(), 0);
  // A mixer move does not mark the song, done or undone.
  f.Gesture([](CSong& s, EditHistory&) { s.ChangeTrackVolume(4, -10); });
  // The mixer move can be undone like other steps, though it leaves the modified flag alone.
  ASSERT_TRUE(song.history.CanUndo());
  EXPECT_EQ(song.GetModified(), 0);
  song.history.Undo(song);
  EXPECT_EQ(song.GetModified(), 0);
  // A new step after undoing past the save makes the saved state unreachable.
  song.history.Undo(song);
  f.Gesture([](CSong& s, EditHistory&) { s.SetTempo(2880, 130); });
  // This returns to the fixture's first state, one step before the save. The saved step could only
  // be reached by redo, and the new step discarded that.
  song.history.Undo(song);
  EXPECT_EQ(song.GetModified(), 1);
  // New and cleared songs start an empty history, at the unmodified song.
  song.Reset();
  EXPECT_FALSE(song.history.CanUndo());
  EXPECT_FALSE(song.history.CanRedo());
  f.Gesture([](CSong& s, EditHistory&) { s.SetTempo(960, 100); });
  song.history.Undo(song);
  EXPECT_EQ(song.GetModified(), 0);
}

TEST(EditHistory, GesturesThatChangeNothingAreNoStep) {
  EditFixture f;
  f.Gesture([&](CSong& s, EditHistory& h) {
    h.TouchSelectedSequences(s);
    f.sequenceDrag.SelectSequenceAt(s, ArrX(s, 100), ArrY(0), SelectionMode::Replace, nullptr);  // selection only
    // Zoom and scrolling belong to the view, so changing them must not produce a step either.
    s.ChangeZoom(3);
    s.ChangeScrollX(-50);
  });
  f.Select(f.b);
  f.Gesture([&](CSong& s, EditHistory& h) {
    h.TouchSelectedSequences(s);
    f.sequenceDrag.SelectSequenceAt(s, ArrX(s, 4000), ArrY(0), SelectionMode::Replace, nullptr);
    // Goes 480 ticks to the right and returns in the next call. Having been touched is not enough:
    // a step needs content that differs at the end.
    f.sequenceDrag.MoveSelected(s, ArrX(s, 4000 + 480), ArrY(0));
    f.sequenceDrag.MoveSelected(s, ArrX(s, 4000), ArrY(0));  // and back
  });
  // A note drag kept by the notes' values, there and back.
  f.Gesture([&](CSong& s, EditHistory& h) {
    CObjectEventNote* dragged = f.noteDrag.SelectNoteAt(s, &f.view, MatX(100), MatY(60), SelectionMode::Replace, nullptr);
    h.TouchSelectedNotes(f.view.sequence);
    // Fifty pixels are 240 ticks, and the target row is two semitones up; the next call brings the
    // pointer back to the press.
    f.noteDrag.MoveSelectedNotes(s, &f.view, MatX(100) + 50, MatY(62), dragged);
    f.noteDrag.MoveSelectedNotes(s, &f.view, MatX(100), MatY(60), dragged);
  });
  EXPECT_FALSE(f.song.history.CanUndo());
}

TEST(EditHistory, EditorsCloseWithTheirSequenceAndComeBackClosed) {
  EditFixture f;
  f.a->matrixWindowId = 10002;
  f.b->matrixWindowId = 10003;
  f.Select(f.a);
  f.song.history.DeleteSelectedSequences(f.song);
  EXPECT_EQ(f.observer.closedWindows, std::vector<int>{10002});
  f.song.history.Undo(f.song);
  // Read from the list again because f.a was deleted. The std::string makes this compare text
  // rather than addresses.
  ASSERT_EQ(f.song.lists.sequenceHead->name, std::string("Alpha"));
  // The window was closed with the deletion, so the restored sequence must not bring back its old
  // id.
  EXPECT_EQ(f.song.lists.sequenceHead->matrixWindowId, 0);
  EXPECT_EQ(f.b->matrixWindowId, 10003) << "a sequence that stayed keeps its editor";
  f.song.history.Redo(f.song);
  // Still one entry: the restored sequence had no window, so deleting it again closes nothing.
  EXPECT_EQ(f.observer.closedWindows, std::vector<int>{10002});
}

TEST(EditHistory, BoundedByStepsAndMemoryDroppingTheOldest) {
  EditFixture f;
  // The memory limit is large enough to play no part, so only the limit of three steps acts.
  f.song.history.SetLimits(3, size_t{1} << 30);
  for (int t = 0; t < 5; ++t) f.Gesture([t](CSong& s, EditHistory&) { s.ToggleTrackMute(t); });
  EXPECT_EQ(f.song.history.StepCount(), 3u);
  while (f.song.history.CanUndo()) f.song.history.Undo(f.song);
  // Five mutes with room for three drop the steps of tracks 0 and 1, so those tracks stay muted
  // while 2 to 4 can be undone.
  EXPECT_EQ(f.song.GetTrackMute(0), 1);
  EXPECT_EQ(f.song.GetTrackMute(1), 1);
  EXPECT_EQ(f.song.GetTrackMute(2), 0);
  EXPECT_EQ(f.song.GetModified(), 1) << "the saved state was among the dropped steps";

  // A budget smaller than one step keeps the newest step only.
  f.song.history.SetLimits(200, 1);
  f.Gesture([](CSong& s, EditHistory&) { s.ToggleTrackMute(9); });
  f.Gesture([](CSong& s, EditHistory&) { s.ToggleTrackMute(10); });
  // With a budget of one byte the second gesture pushes out the first, yet the newest step is kept
  // although it is over the budget.
  EXPECT_EQ(f.song.history.StepCount(), 1u);
  EXPECT_EQ(f.song.history.Undo(f.song), 1);
  EXPECT_EQ(f.song.GetTrackMute(10), 0);
}

TEST(EditHistory, RefusesAStepTheSongNoLongerMatches) {
  EditFixture f;
  f.Gesture([](CSong& s, EditHistory&) { SequenceDrag::CreateSequenceAt(s, ArrX(s, 100), ArrY(6)); });
  // A sequence added behind the history's back: undo must not guess.
  MakeSequence(f.song, 7, 0, 480, "Outside");
  EXPECT_EQ(f.song.history.Undo(f.song), 0);
  // A refusal empties the history, because earlier steps rest on the same state that no longer
  // matches.
  EXPECT_FALSE(f.song.history.CanUndo());
  // Three sequences from the fixture, the one created in the step and the one added outside; the
  // refused undo removed none.
  EXPECT_EQ(CountSequences(f.song), 5);
  EXPECT_EQ(f.song.GetModified(), 1);

  // A sequence deleted within a step without its content kept drops the history too.
  f.Gesture([](CSong& s, EditHistory&) { s.ToggleTrackMute(1); });
  f.Gesture([&](CSong& s, EditHistory&) { s.DeleteSequence(f.c, 1); });
  EXPECT_FALSE(f.song.history.CanUndo());
}

}  // namespace
