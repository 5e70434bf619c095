/*
 * Exercises the song model directly: the state that Reset and Clear leave behind, the info texts,
 * the modified flag, the mixer and view settings, note activity, and the tempo, program and
 * controller lists. The tests change a song through its methods, then read both the getters and
 * the raw lists, so they pin the stored order as well as the answers. Two rules recur:
 * out-of-range values are clamped while bad tracks are refused, and the modified flag follows
 * content, not mixer or view changes. A recording observer counts the notifications.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/name_tables.h"
#include "song_test_support.h"

namespace {

// A plain copy of one track event, so that whole lists can be compared in a single expectation
// through the defaulted operator==.
struct TrackEventView {
  int status, tick, data1, data2;
  bool operator==(const TrackEventView&) const = default;
};

// Flattens a track's linked list in list order, so a comparison also checks sorting. An event that
// is not a control change is read as a program change; the static_cast does not check this, so a
// further event type in these lists would need its own branch.
std::vector<TrackEventView> TrackEvents(const CSong& song, int track) {
  std::vector<TrackEventView> out;
  for (const CObjectEvent* e = song.lists.trackEventHead[track]; e != nullptr; e = e->next) {
    if (e->GetStatus() == kStatusControlChange) {
      auto* cc = static_cast<const CObjectEventControlChange*>(e);
      out.push_back({0xB0, e->tick, cc->controller, cc->value});
    } else {
      auto* pc = static_cast<const CObjectEventProgramChange*>(e);
      out.push_back({0xC0, e->tick, pc->program, 0});
    }
  }
  return out;
}

// Everything up to Reset dirties the song on purpose: paths, mixer, note activity and a sequence.
// The expectations after it then show that old state is gone, not merely that a new song starts
// that way.
TEST(Reset, BuildsTheNewSong) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.metronomeDefaults[2] = 42;  // the song copies the machine's defaults
  CSong song(&settings);
  RecordingObserver observer;
  song.SetObserver(&observer);
  song.params.childrenMaximized = 1;
  song.SetFilePath("/tmp/old.qrl");
  song.SetImportPath("/tmp/old.mid");
  song.SetImportTargetTrack(3);
  song.ChangeTrackVolume(4, -50);
  song.ToggleTrackMute(4);
  song.AddNoteActivity(4, 60, 100);
  MakeSequence(song, 0, 0, 1920);
  song.Reset();

  // The comparison below reads twelve consecutive int32_t starting at ticksPerQuarter, so it also
  // fixes the order of these fields. Inserting or moving one of them breaks it.
  const int32_t words[12] = {480, 10, 25, 0, 0, 4, 0, 1920, 0, 228480, 16, -1};
  EXPECT_EQ(std::vector<int32_t>(&song.params.ticksPerQuarter, &song.params.ticksPerQuarter + 12),
            std::vector<int32_t>(words, words + 12));
  EXPECT_EQ(song.params.transportOption, 0);
  EXPECT_EQ(song.params.metronomeOn, 0);
  EXPECT_EQ(song.params.gridVisible, 1);
  EXPECT_EQ(song.params.whiteBackground, 0);
  EXPECT_EQ(song.params.includeInfo, 1);
  EXPECT_EQ(song.params.childrenMaximized, 1);  // kept
  EXPECT_EQ(song.importTargetTrack, -1);
  EXPECT_STREQ(song.GetFilePath(), "");
  EXPECT_STREQ(song.GetImportPath(), "");
  EXPECT_EQ(song.metronome.barNote, 42);
  EXPECT_EQ(song.metronome.beatVelocity, 100);

  // One tempo, selected; one signature; no sequences; the kind-1 text.
  ASSERT_NE(song.lists.tempoHead, nullptr);
  // Head equal to tail, with head not null, means the list holds exactly one element.
  EXPECT_EQ(song.lists.tempoHead, song.lists.tempoTail);
  EXPECT_EQ(song.lists.tempoHead->tick, 0);
  EXPECT_EQ(song.lists.tempoHead->bpm, 120);
  EXPECT_EQ(song.lists.tempoHead->selected, 1);
  ASSERT_NE(song.lists.signatureHead, nullptr);
  EXPECT_EQ(song.lists.signatureHead, song.lists.signatureTail);
  EXPECT_EQ(song.lists.signatureHead->bar, 0);
  EXPECT_EQ(song.lists.signatureHead->tick, 0);
  EXPECT_EQ(song.lists.sequenceHead, nullptr);
  char text[256];
  song.GetInfoText(1, text);
  // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
  // the "a" of "alis" is one.
  EXPECT_EQ(std::string(text), "R\xE9" "alis\xE9 avec QUORLA 1.0");
  EXPECT_EQ(song.lists.infoTextHead, song.lists.infoTextTail);

  const int programs[16] = {0, 33, 3, 4, 48, 50, 11, 28, 16, 0, 7, 45, 61, 73, 83, 97};
  for (int t = 0; t < 16; ++t) {
    // The three events share tick 0, so their order here is the order in the list: volume (7),
    // balance (10), then the program.
    EXPECT_EQ(TrackEvents(song, t),
              (std::vector<TrackEventView>{{0xB0, 0, 7, 100}, {0xB0, 0, 10, 63}, {0xC0, 0, programs[t], 0}}))
        << t;
    EXPECT_EQ(song.GetProgramAt(t, 0), programs[t]);
    EXPECT_EQ(song.GetTrackVolume(t), 100);
    EXPECT_EQ(song.GetTrackBalance(t), 63);
    EXPECT_EQ(song.GetTrackBalanceOn(t), 0);
    EXPECT_EQ(song.GetTrackMute(t), 0);
    EXPECT_EQ(song.GetTrackChannel(t), t);
    // Volume and mute were changed on track 4 before Reset, so for that track these values prove
    // that the change and its pending flag were dropped.
    EXPECT_EQ(song.channelOutput[t].volumeChanged, 0);
    EXPECT_EQ(song.channelOutput[t].lastVolume, 100);
    EXPECT_EQ(song.channelOutput[t].lastPan, 63);
  }
  // Velocity 100 falls in band 2, where note 60 was entered on this track before Reset.
  EXPECT_EQ(song.noteActivity[4].bands[2][0], 0);
  // Each track has three events at tick 0 but adds one index entry: the volume and balance
  // controllers are not in the index.
  EXPECT_EQ(CountIndexEntries(song), 16);  // the track programs only
  EXPECT_EQ(song.GetModified(), 0);
  EXPECT_GT(observer.menuUpdates, 0);
  EXPECT_STREQ(song.instrumentNames[33], "Fingered bass");
}

TEST(Reset, DefaultConstructedSongUsesBuiltInMetronomeDefaults) {
  CSong song;
  song.Reset();
  // Compared as eight consecutive words from barClickOn on. The third is the bar note, 40 here,
  // where the Reset test overrides it with 42 through its settings.
  const int32_t expected[8] = {1, 1, 40, 37, 9, 9, 110, 100};
  EXPECT_EQ(std::vector<int32_t>(&song.metronome.barClickOn, &song.metronome.barClickOn + 8),
            std::vector<int32_t>(expected, expected + 8));
}

// Unlike Reset, Clear leaves no tempo, signature or program behind, so the getters have nothing to
// find and must answer with defaults at whatever tick they are asked.
TEST(Clear, EmptiesTheSongAndAccessorsFallBack) {
  CSong song;
  RecordingObserver observer;
  song.SetObserver(&observer);
  song.Reset();
  song.SetProjectOpen(1);
  CSequence* s = MakeSequence(song, 0, 0, 1920);
  // A window id on the sequence makes Clear report the window as closed to the observer.
  s->matrixWindowId = 10002;
  song.SetModified();
  song.Clear();
  EXPECT_EQ(observer.closedWindows, std::vector<int>{10002});
  EXPECT_EQ(song.GetModified(), 0);
  EXPECT_EQ(song.GetProjectOpen(), 0);
  EXPECT_EQ(song.lists.tempoHead, nullptr);
  EXPECT_EQ(song.lists.signatureHead, nullptr);
  EXPECT_EQ(song.lists.indexHead, nullptr);
  for (int tick : {0, 1920, 100000}) {
    EXPECT_EQ(song.GetTempoAt(tick), 120);
    uint8_t sig[4] = {0, 0, 0, 0};
    song.GetTimeSignatureAt(tick, sig);
    // The fallback is 4/4 in the MIDI byte form: numerator 4, denominator 2² = 4, 24 clocks per
    // click, 8 thirty-seconds per quarter.
    EXPECT_EQ(std::vector<uint8_t>(sig, sig + 4), (std::vector<uint8_t>{4, 2, 24, 8}));
    // Reset had given track 1 program 33; 0 shows that its index entry is gone.
    EXPECT_EQ(song.GetProgramAt(1, tick), 0);
  }
  char name[32];
  song.GetInstrumentName(1, 0, name);
  EXPECT_STREQ(name, "Grand Piano");
  // At the fallback of 120 bpm a quarter lasts 60000 / 120 = 500 ms, and 480 ticks are still one
  // quarter.
  EXPECT_EQ(song.TickToMs(TickPosition(480)).count(), 500);
}

TEST(InfoText, ReplaceRemoveAndModifiedRules) {
  CSong song;
  song.Reset();
  RecordingObserver observer;
  // Attached after Reset, so that the counts below start from 0.
  song.SetObserver(&observer);
  char out[256];

  // Removing a marker that does not exist changes nothing.
  EXPECT_EQ(song.SetInfoText(6, "", 0), 0);
  EXPECT_EQ(song.GetModified(), 0);
  EXPECT_EQ(observer.menuUpdates, 0);

  // The last argument is the text length without the terminator, 7 for "Refrain". The result tells
  // whether the song changed.
  EXPECT_EQ(song.SetInfoText(6, "Refrain", 7), 1);
  EXPECT_EQ(song.GetModified(), 1);
  EXPECT_EQ(observer.menuUpdates, 1);
  song.GetInfoText(6, out);
  EXPECT_STREQ(out, "Refrain");
  EXPECT_EQ(song.lists.infoTextTail->kind, 6);

  song.SetModified(0);  // as after a save
  EXPECT_EQ(observer.menuUpdates, 2);
  EXPECT_EQ(song.SetInfoText(6, "Pont", 4), 1);  // replaced in place
  song.GetInfoText(6, out);
  EXPECT_STREQ(out, "Pont");
  EXPECT_EQ(song.GetModified(), 1);

  song.SetModified(0);
  EXPECT_EQ(song.SetInfoText(6, "", 0), 1);  // an existing marker is removed
  EXPECT_EQ(song.GetModified(), 1);
  song.GetInfoText(6, out);
  EXPECT_STREQ(out, "");
  song.GetInfoText(1, out);
  EXPECT_NE(std::string(out), "");  // other kinds untouched

  // Kinds outside the accepted range are refused, not clamped to a neighbouring kind.
  EXPECT_EQ(song.SetInfoText(0, "x", 1), 0);
  EXPECT_EQ(song.SetInfoText(300, "x", 1), 0);
  // A null buffer is accepted; the call only has to return.
  song.GetInfoText(6, nullptr);
}

TEST(ModifiedFlag, ObserverIsToldOnlyOnChange) {
  CSong song;
  RecordingObserver observer;
  song.SetObserver(&observer);
  song.SetModified();
  song.SetModified();
  // Two calls, one notification: the second finds the flag already set.
  EXPECT_EQ(observer.menuUpdates, 1);
  song.SetModified(0);
  EXPECT_EQ(song.GetModified(), 0);
  EXPECT_EQ(observer.menuUpdates, 2);
  song.SetProjectOpen(1);
  song.SetProjectOpen(1);
  // The project-open state reports through the same counter and also only on a change: 2 + 1 = 3.
  EXPECT_EQ(observer.menuUpdates, 3);
  song.SetObserver(nullptr);
  song.SetModified();  // no observer: no crash
  EXPECT_EQ(song.GetModified(), 1);
}

TEST(Mixer, ChangesClampAndRaiseFlagsWithoutMarkingModified) {
  CSong song;
  song.Reset();
  // 100 + 50 = 150 is held at 127; further down, the balance 63 − 100 is held at 0.
  song.ChangeTrackVolume(3, 50);
  EXPECT_EQ(song.GetTrackVolume(3), 127);
  EXPECT_EQ(song.channelOutput[3].volumeChanged, 1);
  song.ChangeTrackVolume(3, -1000);
  EXPECT_EQ(song.GetTrackVolume(3), 0);
  song.ChangeTrackBalance(3, -100);
  EXPECT_EQ(song.GetTrackBalance(3), 0);
  EXPECT_EQ(song.channelOutput[3].balanceChanged, 1);
  song.ToggleTrackBalanceOn(5);
  EXPECT_EQ(song.GetTrackBalanceOn(5), 1);
  EXPECT_EQ(song.channelOutput[5].balanceChanged, 1);
  song.ToggleTrackMute(6);
  EXPECT_EQ(song.GetTrackMute(6), 1);
  song.ChangeTrackVolume(3, 2147483647);  // no overflow
  EXPECT_EQ(song.GetTrackVolume(3), 127);
  EXPECT_EQ(song.GetModified(), 0);

  // View settings clamp and do not mark the song either.
  song.ChangeZoom(-100);
  EXPECT_EQ(song.GetZoom(), 1);
  // Starts from the clamped 1, not from the original 10: 1 + 100 is held at 25.
  song.ChangeZoom(100);
  EXPECT_EQ(song.GetZoom(), 25);
  song.ChangeTrackHeight(-100);
  EXPECT_EQ(song.GetTrackHeight(), 20);
  song.ChangeTrackHeight(500);
  EXPECT_EQ(song.GetTrackHeight(), 100);
  // Scroll offsets run from 0 downwards, so +30 is held at 0 while −40 below is kept.
  song.ChangeScrollX(30);
  EXPECT_EQ(song.GetScrollX(), 0);
  song.ChangeScrollY(-40);
  EXPECT_EQ(song.GetScrollY(), -40);
  // No lower clamp here: the result is −3080.
  song.ChangeLocatorEnd(-5000);
  EXPECT_EQ(song.GetLocatorEnd(), 1920 - 5000);
  song.ToggleGridVisible();
  EXPECT_EQ(song.GetGridVisible(), 0);
  EXPECT_EQ(song.GetModified(), 0);
}

TEST(BadIndexes, AreRefusedOrAnsweredWithFallbacks) {
  CSong song;
  song.Reset();
  // Covers both neighbours of the range 0–15 and both ends of int. The smallest int is written as
  // a subtraction because 2147483648 does not fit an int literal.
  const int badTracks[] = {-1, -2, 16, 255, -2147483647 - 1, 2147483647};
  for (int t : badTracks) {
    song.ChangeTrackVolume(t, 5);
    song.ChangeTrackBalance(t, 5);
    song.ToggleTrackBalanceOn(t);
    song.ToggleTrackMute(t);
    EXPECT_EQ(song.GetTrackVolume(t), 100);
    EXPECT_EQ(song.GetTrackBalance(t), 63);
    EXPECT_EQ(song.GetTrackMute(t), 0);
    EXPECT_EQ(song.GetChannelOutput(t), nullptr);
    EXPECT_EQ(song.GetNoteActivity(t), nullptr);
    song.AddNoteActivity(t, 60, 100);
    song.RemoveNoteActivity(t, 60);
    song.ClearNoteActivity(t);
    EXPECT_EQ(song.SetTrackProgram(t, 0, 1), 0);
    EXPECT_EQ(song.SetTrackController(7, t, 0, 1), 0);
    EXPECT_EQ(song.GetProgramAt(t, 0), 0);
    if (t != -1) {  // −1 means "none" / "by channel" there
      EXPECT_EQ(song.SetSelectedTrack(t), 0);
      EXPECT_EQ(song.SetImportTargetTrack(t), 0);
    }
    // Filled beforehand to show that a bad track leaves the caller's buffer as it was, instead of
    // writing an empty name.
    char name[32] = "unchanged";
    song.GetInstrumentName(t, 0, name);
    EXPECT_STREQ(name, "unchanged");
  }
  EXPECT_EQ(song.GetModified(), 0);  // refused changes do not mark the song
  for (int controller : {-1, 128, 255}) EXPECT_EQ(song.SetTrackController(controller, 0, 0, 1), 0);
  for (int program : {-1, 128, 1000}) EXPECT_STREQ(song.GetProgramName(program), "");
  EXPECT_STREQ(InstrumentName(128), "");
  EXPECT_STREQ(ControllerName(-1), "");
  EXPECT_STREQ(ControllerName(7), "Volume");
  EXPECT_STREQ(ControllerName(127), "Polyphonic mode");
  // Controllers 32–63 carry the low bytes of 0–31, so 63 belongs to 31.
  EXPECT_STREQ(ControllerName(63), "Ctrl 31 LSB");
  EXPECT_STREQ(InstrumentName(127), "Gunshot");
  EXPECT_EQ(song.SetSelectedTrack(-1), 1);
  EXPECT_EQ(song.SetSelectedTrack(15), 1);

  // Notes 0 (the empty slot) and above 127 are not activity; velocities above 127 neither.
  song.AddNoteActivity(0, 0, 100);
  song.AddNoteActivity(0, 128, 100);
  song.AddNoteActivity(0, 60, 128);
  // A slot holding 0 is free, which is why note 0 cannot be recorded as activity.
  for (auto& band : song.noteActivity[0].bands)
    for (auto& slot : band) EXPECT_EQ(slot, 0);

  // A grid exponent from a file beyond a safe shift is read back clamped.
  song.params.noteGrid = 40;
  EXPECT_EQ(song.GetNoteGrid(), 6);
  song.SetNoteGrid(-3);
  EXPECT_EQ(song.GetNoteGrid(), 0);
  // A channel word from a file is read as 0–15.
  song.tracks[2].channel = 0x7F;
  EXPECT_EQ(song.GetTrackChannel(2), 15);
}

TEST(NoteActivity, BandsByVelocityAndRemovalShiftsDown) {
  CSong song;
  song.Reset();
  struct Case { int velocity, band; };
  // Both edges of each velocity band: 1–39, 40–79, 80–104 and 105–127.
  const Case cases[] = {{1, 0}, {39, 0}, {40, 1}, {79, 1}, {80, 2}, {104, 2}, {105, 3}, {127, 3}};
  for (const Case& c : cases) {
    // Without this, notes from earlier cases would still stand in the other bands, which are
    // expected to be empty.
    song.ClearNoteActivity(1);
    song.AddNoteActivity(1, 50, c.velocity);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(song.noteActivity[1].bands[b][0], b == c.band ? 50 : 0) << c.velocity;
  }
  song.ClearNoteActivity(1);
  // Velocity 0 is a note-off in MIDI and is not entered.
  song.AddNoteActivity(1, 50, 0);
  EXPECT_EQ(song.noteActivity[1].bands[0][0], 0);

  // Notes 60 to 76 at velocity 90 go to band 2. It has 16 slots, so the last one holds 60 + 15 =
  // 75.
  for (int i = 0; i < 17; ++i) song.AddNoteActivity(2, 60 + i, 90);
  EXPECT_EQ(song.noteActivity[2].bands[2][15], 75);  // the 17th (76) is dropped
  // Notes 62 to 75 each move down one slot and the last slot becomes free, so the used slots stay
  // contiguous from 0.
  song.RemoveNoteActivity(2, 61);
  EXPECT_EQ(song.noteActivity[2].bands[2][0], 60);
  EXPECT_EQ(song.noteActivity[2].bands[2][1], 62);
  EXPECT_EQ(song.noteActivity[2].bands[2][14], 75);
  EXPECT_EQ(song.noteActivity[2].bands[2][15], 0);

  // The same note in several bands is removed from each.
  song.AddNoteActivity(3, 70, 10);
  song.AddNoteActivity(3, 71, 10);
  song.AddNoteActivity(3, 70, 120);
  // Note 70 sits in band 0 (velocity 10) and band 3 (velocity 120). Note 71 then moves into the
  // first slot of band 0.
  song.RemoveNoteActivity(3, 70);
  EXPECT_EQ(song.noteActivity[3].bands[3][0], 0);
  EXPECT_EQ(song.noteActivity[3].bands[0][0], 71);
  EXPECT_EQ(song.noteActivity[3].bands[0][1], 0);
}

TEST(TempoList, SetReplacesAndSelectsLastDeleteRemovesSelected) {
  CSong song;
  song.Reset();
  song.SetTempo(960, 200);
  song.SetTempo(960, 90);
  ASSERT_NE(song.lists.tempoHead->next, nullptr);
  auto* at960 = static_cast<CObjectMetaEventTempo*>(song.lists.tempoHead->next);
  EXPECT_EQ(at960->tick, 960);
  EXPECT_EQ(at960->bpm, 90);
  EXPECT_EQ(at960->selected, 1);
  // The new tempo takes the selection from the one at tick 0; DeleteSelectedTempos relies on this
  // further down.
  EXPECT_EQ(song.lists.tempoHead->selected, 0);
  EXPECT_EQ(at960, song.lists.tempoTail);
  EXPECT_EQ(song.GetModified(), 1);

  song.SetTempo(480, 300);  // inserted between, clamped
  EXPECT_EQ(song.GetTempoAt(479), 120);
  EXPECT_EQ(song.GetTempoAt(480), 250);
  EXPECT_EQ(song.GetTempoAt(5000), 90);
  EXPECT_EQ(song.GetTempoAt(-5), 120);
  EXPECT_EQ(song.SetTempo(-1, 100), 0);

  song.SetModified(0);
  // The tempo set last, at 480, is the selected one. Once it is gone, tick 480 falls back to the
  // 120 from tick 0.
  EXPECT_EQ(song.DeleteSelectedTempos(), 1);
  EXPECT_EQ(song.GetTempoAt(480), 120);
  EXPECT_EQ(song.GetModified(), 1);
  song.SetModified(0);
  // The deletion leaves nothing selected, so a repeated call changes nothing and does not mark the
  // song.
  EXPECT_EQ(song.DeleteSelectedTempos(), 0);
  EXPECT_EQ(song.GetModified(), 0);

  // The tempo at tick 0 can be changed, not deleted: selected alone it stays, selected with
  // others only they go.
  for (CObjectMetaEventTempo* e = song.lists.tempoHead; e; e = static_cast<CObjectMetaEventTempo*>(e->next)) e->selected = 0;
  song.lists.tempoHead->selected = 1;
  EXPECT_EQ(song.DeleteSelectedTempos(), 0);
  EXPECT_EQ(song.GetModified(), 0);
  song.SetTempo(0, 100);  // changes it and selects it
  ASSERT_NE(song.lists.tempoHead, song.lists.tempoTail);
  // Now both the tempo at 0 and the one at 960 are selected; the call below removes the latter and
  // still returns 1.
  song.lists.tempoTail->selected = 1;
  EXPECT_EQ(song.DeleteSelectedTempos(), 1);
  ASSERT_NE(song.lists.tempoHead, nullptr);
  EXPECT_EQ(song.lists.tempoHead->tick, 0);
  EXPECT_EQ(song.lists.tempoHead, song.lists.tempoTail);
  EXPECT_EQ(song.GetTempoAt(0), 100);
}

TEST(TrackEventLists, ProgramsAndControllersKeepOrderAndReplace) {
  CSong song;
  song.Reset();
  song.SetModified(0);
  EXPECT_EQ(song.SetTrackProgram(1, 960, 200), 1);
  EXPECT_EQ(song.GetModified(), 1);
  EXPECT_EQ(song.SetTrackProgram(1, 960, 5), 1);  // same tick: replaced
  // Replaces the program 33 that Reset put at tick 0, so the list gains no second entry there.
  EXPECT_EQ(song.SetTrackProgram(1, 0, 7), 1);
  // The arguments are controller, track, tick and value; 300 is stored as 127.
  EXPECT_EQ(song.SetTrackController(10, 1, 480, 300), 1);
  EXPECT_EQ(TrackEvents(song, 1), (std::vector<TrackEventView>{
                                      {0xB0, 0, 7, 100}, {0xB0, 0, 10, 63}, {0xC0, 0, 7, 0}, {0xB0, 480, 10, 127},
                                      {0xC0, 960, 5, 0}}));
  EXPECT_EQ(song.GetProgramAt(1, 959), 7);
  EXPECT_EQ(song.GetProgramAt(1, 960), 5);

  // Without Reset the lists start empty, so no default controllers appear. The later tick is set
  // first to show that insertion sorts, and program 200 is stored as 127.
  CSong fresh;
  fresh.SetTrackProgram(2, 960, 200);
  fresh.SetTrackProgram(2, 0, 1);
  EXPECT_EQ(TrackEvents(fresh, 2), (std::vector<TrackEventView>{{0xC0, 0, 1, 0}, {0xC0, 960, 127, 0}}));
}

TEST(GetProgramAt, LatestTickThenLatestIndexedWins) {
  // Not reset, so no default programs are indexed and the first lookup falls back to 0.
  CSong song;
  EXPECT_EQ(song.GetProgramAt(4, 100000), 0);
  song.SetTrackProgram(4, 0, 5);
  song.SetTrackProgram(4, 1920, 9);
  EXPECT_EQ(song.GetProgramAt(4, 1919), 5);
  EXPECT_EQ(song.GetProgramAt(4, 1920), 9);
  EXPECT_EQ(song.GetProgramAt(5, 1920), 0);

  // A sequence's program change at the same tick, indexed later, wins the tie.
  CSequence* s = MakeSequence(song, 4, 0, 3840);
  // Adding the event does not index it; its tick and program are filled in first, then it is
  // indexed explicitly.
  CObjectEventProgramChange* pc = song.AddProgramChange(s);
  pc->tick = 1920;
  pc->program = 300;  // from a damaged file: indexed as a valid program
  song.IndexControllerEvent(pc, 4);
  EXPECT_EQ(song.GetProgramAt(4, 1920), 127);
  // A note has no place in the index; it is refused with 0, as is null.
  EXPECT_EQ(song.IndexControllerEvent(song.AddNote(s), 4), 0);
  EXPECT_EQ(song.IndexControllerEvent(nullptr, 4), 0);
  // Deleting the event must take its index entry along, or the lookup would still find it; the
  // track's own program 9 answers again.
  song.DeleteEvent(pc, s);
  EXPECT_EQ(song.GetProgramAt(4, 1920), 9);
}

}  // namespace
