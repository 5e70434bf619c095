/*
 * Checks the sequence operations of CSong below the mouse level: duplicating, deleting, adding and
 * removing events, copying events, selecting by track and adding from a header. Most tests use a
 * song that was never reset, so its lists and index start empty and exact counts can be checked.
 * Two pieces of state run through them: the index entries tied to controller and program events,
 * which must appear and vanish with their events, and the editor window identifiers, which move
 * down when a lower-numbered window closes.
 */
#include <gtest/gtest.h>

#include <string>

#include "song_test_support.h"

namespace {

TEST(DuplicateSequence, NamesCopiesOnce) {
  struct Case { std::string source, copy; };
  // The prefix test looks for "Copie" with its capital and without the space, so "Copier" stays as
  // it is while "copie" gets the prefix. The longest name is cut to 6 + 249 = 255 characters,
  // leaving room for the terminator.
  const Case cases[] = {
      {"Basse", "Copie Basse"}, {"Copie Basse", "Copie Basse"}, {"Copier", "Copier"}, {"", "Copie "},
      {"copie", "Copie copie"},
      {std::string(255, 'a'), "Copie " + std::string(249, 'a')},
  };
  for (const Case& c : cases) {
    CSong song;
    CSequence* s = MakeSequence(song, 0, 0, 1920, c.source.c_str());
    CSequence* copy = song.DuplicateSequence(s);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy->name), c.copy) << c.source;
  }
}

TEST(DuplicateSequence, CopiesEventsAndSelectionButNotWindows) {
  CSong song;
  CSequence* s = MakeSequence(song, 2, 480, 1920, "A", 1);
  s->matrixWindowId = 10001;
  s->listWindowId = 10002;
  AddNoteAt(song, s, 480, 960, 64);
  CObjectEventProgramChange* pc = song.AddProgramChange(s);
  pc->tick = 600;
  pc->program = 12;
  // Adding an event does not index it, so the original needs its own entry before the copy's can
  // be compared with it.
  ASSERT_EQ(song.IndexControllerEvent(pc, s->track), 1);

  CSequence* copy = song.DuplicateSequence(s);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(song.lists.sequenceTail, copy);
  // Window identifiers belong to the original's open editors; 0 means no window. A copied
  // identifier would make two sequences claim the same window.
  EXPECT_EQ(copy->matrixWindowId, 0);
  EXPECT_EQ(copy->listWindowId, 0);
  EXPECT_EQ(copy->selected, 1);
  EXPECT_EQ(copy->track, 2);
  // Events keep their absolute ticks and order, but they are new objects, so editing the copy
  // leaves the original alone.
  EXPECT_EQ(EventTicks(copy), (std::vector<int>{480, 600}));
  EXPECT_NE(copy->firstEvent, s->firstEvent);
  // The copied program change has its own index entry.
  auto* copiedPc = static_cast<CObjectEventProgramChange*>(copy->lastEvent);
  ASSERT_NE(copiedPc->indexEntry, nullptr);
  EXPECT_NE(copiedPc->indexEntry, pc->indexEntry);
  // No Reset ran, so there are no track programs in the index: just the original's entry and the
  // copy's.
  EXPECT_EQ(CountIndexEntries(song), 2);
  EXPECT_EQ(song.DuplicateSequence(nullptr), nullptr);
}

TEST(OnEditorClosed, HigherIdentifiersMoveDown) {
  CSong song;
  CSequence* a = MakeSequence(song, 0, 0, 1920);
  CSequence* b = MakeSequence(song, 1, 0, 1920);
  a->matrixWindowId = 2;
  a->listWindowId = 5;
  b->matrixWindowId = 3;
  // Identifiers above the closed one drop by one: 5 becomes 4, 2 stays, and 0 remains "no window".
  song.OnEditorClosed(3);
  EXPECT_EQ(a->matrixWindowId, 2);
  EXPECT_EQ(a->listWindowId, 4);
  EXPECT_EQ(b->matrixWindowId, 3);  // equal to the closed one: the shell cleared or will clear it
  EXPECT_EQ(b->listWindowId, 0);
}

TEST(DeleteSequence, ClosesItsOwnWindowsWithRenumbering) {
  struct Case { int matrix, list; std::vector<int> closed; };
  // The matrix window closes first. With 4 and 6, closing 4 turns the list window into 5, which is
  // the number to close next. With 6 and 4 the lower number is unaffected.
  const Case cases[] = {
      {4, 6, {4, 5}}, {6, 4, {6, 4}}, {0, 6, {6}}, {4, 0, {4}}, {0, 0, {}},
  };
  for (const Case& c : cases) {
    CSong song;
    RecordingObserver observer;
    song.SetObserver(&observer);
    CSequence* s = MakeSequence(song, 0, 0, 1920);
    s->matrixWindowId = c.matrix;
    s->listWindowId = c.list;
    // Deleting the current sequence must clear this pointer, which would otherwise refer to a
    // sequence no longer in the song.
    song.currentSequence = s;
    song.DeleteSequence(s, 1);
    EXPECT_EQ(observer.closedWindows, c.closed) << c.matrix << "/" << c.list;
    EXPECT_EQ(song.currentSequence, nullptr);
    EXPECT_EQ(song.lists.sequenceHead, nullptr);
  }
}

// A shell whose matrix editor forgets its sequence's identifier while it closes.
class ForgetfulShell : public RecordingObserver {
public:
  // The call is recorded before the identifier is zeroed, so closedWindows shows the number
  // actually passed in.
  void CloseEditorWindow(int windowId) override {
    RecordingObserver::CloseEditorWindow(windowId);
    if (sequence != nullptr && sequence->matrixWindowId == windowId) sequence->matrixWindowId = 0;
  }
  // Not owned. Stays null until the test sets it, and must be set before the deletion for the
  // shell to forget anything.
  CSequence* sequence = nullptr;
};

TEST(DeleteSequence, RenumbersFromIdentifiersReadBeforeClosing) {
  CSong song;
  ForgetfulShell shell;
  song.SetObserver(&shell);
  CSequence* s = MakeSequence(song, 0, 0, 1920);
  s->matrixWindowId = 4;
  s->listWindowId = 6;
  shell.sequence = s;
  song.DeleteSequence(s, 1);
  // The first close zeroes matrixWindowId, and the list window must still be closed as 6 - 1 = 5.
  EXPECT_EQ(shell.closedWindows, (std::vector<int>{4, 5}));
}

TEST(DeleteSequence, FreesIndexEntriesAndIgnoresForeignSequences) {
  CSong song;
  CSequence* s = MakeSequence(song, 0, 0, 1920);
  CObjectEventControlChange* cc = song.AddControlChange(s);
  song.IndexControllerEvent(cc, 0);
  EXPECT_EQ(CountIndexEntries(song), 1);
  CSong other;
  CSequence* foreign = MakeSequence(other, 0, 0, 1920);
  // The foreign sequence is in another song's list, so it has to be recognised by membership, not
  // by a null test.
  song.DeleteSequence(foreign, 1);  // not ours: nothing happens
  EXPECT_EQ(CountSequences(other), 1);
  song.DeleteSequence(s, 1);
  // Deleting the sequence also removes the index entries of its events; an entry left behind would
  // outlive the event it was made for.
  EXPECT_EQ(CountIndexEntries(song), 0);
}

TEST(SequenceEvents, AddingOperationsUseSequenceBounds) {
  CSong song;
  CSequence* s = MakeSequence(song, 0, 480, 2400);
  // A new note fills the sequence from start to end, and other new events are placed at its start
  // tick.
  CObjectEventNote* n = song.AddNote(s);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->tick, 480);
  EXPECT_EQ(n->endTick, 2400);
  EXPECT_EQ(n->note, 36);
  EXPECT_EQ(n->velocity, 100);
  CObjectEventControlChange* cc = song.AddControlChange(s);
  EXPECT_EQ(cc->tick, 480);
  EXPECT_EQ(cc->indexEntry, nullptr);  // callers index it themselves
  CObjectEventPitchBend* pb = song.AddPitchBend(s);
  // In MIDI, a high byte of 64 is the centre of the wheel, so a new pitch bend does not alter the
  // pitch.
  EXPECT_EQ(pb->msb, 64);
  EXPECT_NE(song.AddKeyPressure(s), nullptr);
  EXPECT_NE(song.AddChannelPressure(s), nullptr);
  EXPECT_NE(song.AddProgramChange(s), nullptr);
  // One event of each of the six kinds is appended, so the first note stays at the head.
  EXPECT_EQ(EventTicks(s).size(), 6u);
  EXPECT_EQ(s->firstEvent, n);
  EXPECT_EQ(song.AddNote(nullptr), nullptr);
  EXPECT_EQ(song.AddPitchBend(nullptr), nullptr);
}

TEST(SequenceEvents, DeleteEventFixesListEndsAndIndex) {
  CSong song;
  CSequence* s = MakeSequence(song, 0, 0, 1920);
  CObjectEventNote* first = song.AddNote(s);
  CObjectEventProgramChange* middle = song.AddProgramChange(s);
  song.IndexControllerEvent(middle, 0);
  CObjectEventNote* last = song.AddNote(s);
  // Removal runs from the tail, so lastEvent must step back each time: first to the program
  // change, then to the first note.
  song.DeleteEvent(last, s);
  EXPECT_EQ(s->lastEvent, middle);
  song.DeleteEvent(middle, s);
  EXPECT_EQ(CountIndexEntries(song), 0);
  EXPECT_EQ(s->lastEvent, first);
  EXPECT_EQ(first->next, nullptr);
  CSequence* other = MakeSequence(song, 1, 0, 1920);
  song.DeleteEvent(first, other);  // not an event of that sequence: refused
  EXPECT_EQ(s->firstEvent, first);
  // Removing the sole event must clear both ends, or lastEvent would keep pointing at it.
  song.DeleteEvent(first, s);
  EXPECT_EQ(s->firstEvent, nullptr);
  EXPECT_EQ(s->lastEvent, nullptr);
}

TEST(CopyEvents, ReportsWhetherAnythingWasCopied) {
  CSong song;
  CSequence* empty = MakeSequence(song, 0, 0, 1920);
  CSequence* destination = MakeSequence(song, 3, 0, 1920);
  // A result of 0 here means nothing was copied, not that the arguments were bad.
  EXPECT_EQ(song.CopyEvents(destination, empty), 0);
  CSequence* source = MakeSequence(song, 0, 0, 1920);
  CObjectEventControlChange* cc = song.AddControlChange(source);
  cc->controller = 11;
  EXPECT_EQ(song.CopyEvents(destination, source), 1);
  auto* copied = static_cast<CObjectEventControlChange*>(destination->firstEvent);
  EXPECT_EQ(copied->controller, 11);
  // The source event was never indexed, yet its copy is, so indexing does not depend on the
  // original having an entry.
  ASSERT_NE(copied->indexEntry, nullptr);
  EXPECT_EQ(copied->indexEntry->track, 3);  // indexed with the destination's track
  EXPECT_EQ(song.CopyEvents(source, source), 0);  // would never end
  EXPECT_EQ(song.CopyEvents(nullptr, source), 0);
}

TEST(Selection, TrackSelectionAndFirstSelected) {
  CSong song;
  CSequence* a = MakeSequence(song, 1, 0, 1920, "a", 1);
  CSequence* b = MakeSequence(song, 2, 0, 1920);
  CSequence* c = MakeSequence(song, 2, 1920, 3840);
  EXPECT_EQ(song.FirstSelectedSequence(), a);
  // Replaces the whole selection: a is dropped, both sequences of track 2 are selected, and the
  // last one in the list becomes current, while FirstSelectedSequence returns the earliest.
  song.SelectTrackSequences(2);
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(b->selected, 1);
  EXPECT_EQ(c->selected, 1);
  EXPECT_EQ(song.currentSequence, c);
  EXPECT_EQ(song.FirstSelectedSequence(), b);
  song.SelectTrackSequences(16);  // out of range: everything deselected, nothing indexed
  EXPECT_EQ(song.FirstSelectedSequence(), nullptr);
}

TEST(AddSequence, CopiesHeaderAndRefusesBadTracks) {
  CSong song;
  SequenceHeader h;
  h.track = 5;
  h.startTick = 10;
  h.endTick = 20;
  h.takeFlag = 1;
  // The copy must stop at 255 characters and add its own terminator, or reading the name would run
  // past the array.
  std::memset(h.name, 'n', sizeof h.name);  // no terminator inside the 256 bytes
  CSequence* s = song.AddSequence(h);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->takeFlag, 1);
  EXPECT_EQ(std::string(s->name), std::string(255, 'n'));
  // Adding from a header does not mark the song modified; that is left to the caller.
  EXPECT_FALSE(song.GetModified());
  // The track must be 0 to 15. A refused header yields null and links nothing, so the count stays
  // at one.
  for (int bad : {-1, 16, 1000}) {
    h.track = bad;
    EXPECT_EQ(song.AddSequence(h), nullptr) << bad;
  }
  EXPECT_EQ(CountSequences(song), 1);
}

}  // namespace
