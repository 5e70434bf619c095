// The bisected tempo and signature look-ups against walks of the lists from their heads,
// the arithmetic the tables replace; and the tables following every kind of edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "model/intrusive_list.h"
#include "song_test_support.h"
#include "views/arrangement/sequence_drag.h"

namespace {

// Applied only where a tempo is turned into time; WalkTempoAt returns the stored value as it is.
int SaneBpm(int bpm) { return bpm < 30 ? 30 : (bpm > 250 ? 250 : bpm); }

// Adds up the full stretches between tempo points before the tick, then the remainder at the last
// tempo reached. With 480 ticks per quarter, 120 BPM from 0 and 60 from 960, tick 1920 gives 1000
// + 2000 = 3000 ms.
int WalkTickToMs(const CSong& song, int tick) {
  const int q = song.GetTicksPerQuarter();
  if (q <= 0) return 0;
  if (tick < 0) tick = 0;
  double sum = 0.0;
  int bpm = 120;
  int64_t previous = 0;
  for (const CObjectEvent* p = song.lists.tempoHead; p != nullptr; p = p->next) {
    // Stops at the first point at or past the tick, even if later nodes have smaller ticks. That
    // defines the expected answer for a list out of order.
    if (tick <= p->tick) break;
    sum += static_cast<double>(p->tick - previous) * 60000.0 / (static_cast<double>(bpm) * q);
    previous = p->tick;
    bpm = SaneBpm(static_cast<const CObjectMetaEventTempo*>(p)->bpm);
  }
  const double ms = sum + static_cast<double>(tick - previous) * 60000.0 / (static_cast<double>(bpm) * q);
  // Fractions are cut off, not rounded: 1.04 ms reads as 1. The limit comes before the cast
  // because converting a double beyond the int range is undefined.
  return ms >= INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}

// The inverse walk: it passes tempo points while the time lies beyond them, then converts the rest
// at the tempo in force. With the same two tempos, 1500 ms passes the point at 1000 ms, and the
// other 500 ms at 60 BPM are 240 ticks, giving 1200.
int WalkMsToTick(const CSong& song, int ms) {
  const int q = song.GetTicksPerQuarter();
  if (q <= 0) return 0;
  if (ms < 0) ms = 0;
  double time = 0.0;
  int bpm = 120;
  int64_t previous = 0;
  for (const CObjectEvent* p = song.lists.tempoHead; p != nullptr; p = p->next) {
    const double t = time + static_cast<double>(p->tick - previous) * 60000.0 / (static_cast<double>(bpm) * q);
    // A time exactly on a tempo point is still measured with the tempo before it, which yields
    // that point's own tick.
    if (ms <= static_cast<int64_t>(t)) break;
    time = t;
    previous = p->tick;
    bpm = SaneBpm(static_cast<const CObjectMetaEventTempo*>(p)->bpm);
  }
  const double ticks = static_cast<double>(previous) + (ms - time) * q * bpm / 60000.0;
  return ticks >= INT32_MAX ? INT32_MAX : static_cast<int>(ticks);
}

// Unlike the time walk, a tempo exactly on the tick already counts. Before the first point the
// answer is 120.
int WalkTempoAt(const CSong& song, int tick) {
  int bpm = 120;
  for (const CObjectEvent* e = song.lists.tempoHead; e != nullptr && e->tick <= tick; e = e->next) {
    bpm = static_cast<const CObjectMetaEventTempo*>(e)->bpm;
  }
  return bpm;
}

// Falls back to 4/4 when no signature starts at or before the tick, as for negative ticks. The
// second byte is the denominator's power of two.
std::vector<int> WalkSignatureBytes(const CSong& song, int tick) {
  uint8_t out[4] = {4, 2, 24, 8};
  const CObjectMetaEventTimeSignature* last = nullptr;
  for (const CObjectEvent* e = song.lists.signatureHead; e != nullptr && e->tick <= tick; e = e->next) {
    last = static_cast<const CObjectMetaEventTimeSignature*>(e);
  }
  if (last != nullptr) last->GetSignature(out);
  return {out[0], out[1], out[2], out[3]};
}

std::vector<int> SignatureBytes(const CSong& song, int tick) {
  uint8_t out[4];
  song.GetTimeSignatureAt(tick, out);
  return {out[0], out[1], out[2], out[3]};
}

// The walk's bar index and position text, from the signature the walk finds.
int WalkTickToBar(const CSong& song, int tick) {
  // Multiplies before dividing, so bars of fractional length count correctly. With 3/4 from bar 4
  // at tick 7680 and 480 ticks per quarter, tick 9120 gives (1440 << 2) / 5760 = 1, so bar 5.
  const SignatureInEffect s = FindSignatureAt(song.lists.signatureHead, tick);
  const int64_t divisor = 4LL * song.GetTicksPerQuarter() * s.numerator;
  int64_t rel = static_cast<int64_t>(tick) - s.tick;
  if (divisor <= 0 || rel < 0) return s.bar;
  return static_cast<int>(s.bar + (rel << s.denominatorPower) / divisor);
}

// Every look-up at many ticks and times, including each tempo and signature tick and its
// neighbours, compared with the walks.
void ExpectSameAsWalks(const CSong& song, int lastTick) {
  std::vector<int> ticks = {-5, 0, 1, lastTick, lastTick + 1, INT32_MAX};
  for (const CObjectEvent* e = song.lists.tempoHead; e != nullptr; e = e->next) {
    for (int d : {-1, 0, 1}) ticks.push_back(e->tick + d);
  }
  for (const CObjectEvent* e = song.lists.signatureHead; e != nullptr; e = e->next) {
    for (int d : {-1, 0, 1}) ticks.push_back(e->tick + d);
  }
  // A fixed seed repeats the same ticks in each run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i) ticks.push_back(static_cast<int>(random() % static_cast<unsigned>(lastTick + 2)));
  for (int tick : ticks) {
    ASSERT_EQ(song.TickToMs(TickPosition(tick)).count(), WalkTickToMs(song, tick)) << "tick " << tick;
    ASSERT_EQ(song.GetTempoAt(tick), WalkTempoAt(song, tick)) << "tick " << tick;
    ASSERT_EQ(SignatureBytes(song, tick), WalkSignatureBytes(song, tick)) << "tick " << tick;
    if (tick >= 0 && tick < INT32_MAX / 2) {
      ASSERT_EQ(song.TickToBar(tick), WalkTickToBar(song, tick)) << "tick " << tick;
    }
    // Times around the tick's own; a time already at the largest int has no later neighbour.
    const int64_t ms = WalkTickToMs(song, tick);
    // The counter is 64 bits wide so that stepping past INT32_MAX ends the loop instead of
    // overflowing. For tick 0 it starts at -1, which covers negative times.
    for (int64_t m = ms - 1; m <= std::min<int64_t>(ms + 1, INT32_MAX); ++m)
      ASSERT_EQ(song.MsToTick(Milliseconds(static_cast<int>(m))).value(), WalkMsToTick(song, static_cast<int>(m)))
          << "ms " << m;
  }
}

TEST(TimeMap, MatchesTheWalksUnderManyTemposSignaturesAndDivisions) {
  for (int q : {480, 96, 25, 7, 1}) {
    SCOPED_TRACE(q);
    CSong song;
    song.Reset();
    ASSERT_EQ(song.SetTicksPerQuarter(q), 1);
    std::mt19937 random(static_cast<unsigned>(q));
    int tick = 0;
    for (int i = 0; i < 300; ++i) {
      // Each step is at least one tick, so the 300 tempo points all fall on different ticks.
      tick += 1 + static_cast<int>(random() % static_cast<unsigned>(8 * q));
      song.SetTempo(tick, 20 + static_cast<int>(random() % 250));  // clamped to 30–250 when set
    }
    for (int bar : {2, 3, 7, 11, 40}) {
      // Gives 3/4, 4/8, 1/4, 5/2 and 6/1 in turn. The tick below counts in 4/4 bars, so after the
      // first change it need not start the bar of that number.
      const uint8_t bytes[4] = {static_cast<uint8_t>(1 + bar % 7), static_cast<uint8_t>(bar % 5), 24, 8};
      song.SetTimeSignature(bar * 4 * q, bytes);
    }
    ExpectSameAsWalks(song, tick + 10 * q);
  }
}

TEST(TimeMap, FollowsEditsOfTheListsAndTheResolution) {
  CSong song;
  song.Reset();
  // Looking up before the first edit means that any table kept from here would give wrong answers
  // after it.
  ExpectSameAsWalks(song, 4000);
  song.SetTempo(960, 60);
  ExpectSameAsWalks(song, 4000);
  EXPECT_EQ(song.TickToMs(TickPosition(1920)).count(), 1000 + 2000);
  // Changed in place, as the tempo editor drags a point.
  song.lists.tempoTail->SetBpm(240);
  // SetBpm acts on the event alone, so the song is told of the change before the next look-up. The
  // 960 ticks after the point then take 500 ms instead of 2000.
  song.SetModified();
  EXPECT_EQ(song.TickToMs(TickPosition(1920)).count(), 1000 + 500);
  song.SetTempo(960, 120);
  song.DeleteSelectedTempos();
  EXPECT_EQ(song.TickToMs(TickPosition(1920)).count(), 2000);
  ASSERT_EQ(song.SetTicksPerQuarter(96), 1);
  // 96 ticks are now a whole quarter, 500 ms at 120 BPM.
  EXPECT_EQ(song.TickToMs(TickPosition(96)).count(), 500);
  const uint8_t threeFour[4] = {3, 2, 24, 8};
  song.SetTimeSignature(4 * 96, threeFour);
  EXPECT_EQ(SignatureBytes(song, 4 * 96)[0], 3);
  ExpectSameAsWalks(song, 4000);
  // A list appended out of tick order, as a damaged file may leave it, still answers as the
  // walk does.
  auto* early = new CObjectMetaEventTempo();
  early->tick = 50;
  early->SetBpm(200);
  ListAppend(song.lists.tempoHead, song.lists.tempoTail, early);
  // The event was linked straight into the list, past the song's own setters, so the tables have
  // to be dropped by hand.
  song.InvalidateTimeMap();
  ExpectSameAsWalks(song, 4000);
  song.Clear();
  EXPECT_EQ(song.GetTempoAt(0), 120);
  // Clearing removes the tempos but keeps the resolution of 96; at 480 the same ticks would last
  // 100 ms.
  EXPECT_EQ(song.TickToMs(TickPosition(96)).count(), 500);
}

// GetProgramAt against a scan of the whole index, after edits that add, change, move and
// remove program changes.
int ScanProgramAt(const CSong& song, int track, int tick) {
  // Reads every entry without relying on the index being in tick order. The >= lets the later
  // entry win at equal ticks, and a track with no program change yet answers 0.
  const ControllerIndexEntry* best = nullptr;
  for (const ControllerIndexEntry* e = song.lists.indexHead; e != nullptr; e = e->next) {
    if (e->status != kStatusProgramChange || e->track != track || e->tick > tick) continue;
    if (best == nullptr || e->tick >= best->tick) best = e;
  }
  return best != nullptr ? best->data1 : 0;
}

void ExpectSameAsScan(const CSong& song) {
  for (int track = 0; track < kTrackCount; ++track) {
    for (int tick : {0, 1, 479, 480, 959, 960, 961, 1920, 2400, 2880, 5000, INT32_MAX}) {
      ASSERT_EQ(song.GetProgramAt(track, tick), ScanProgramAt(song, track, tick)) << track << " @" << tick;
    }
  }
}

TEST(ProgramTables, MatchTheIndexScanThroughEdits) {
  CSong song;
  song.Reset();
  ExpectSameAsScan(song);
  song.SetTrackProgram(1, 960, 5);
  // Set after the one at 960 though it comes earlier, so the look-up cannot depend on the order of
  // the calls.
  song.SetTrackProgram(1, 480, 7);
  ExpectSameAsScan(song);
  song.SetTrackProgram(1, 960, 9);  // changed in place
  EXPECT_EQ(song.GetProgramAt(1, 960), 9);
  CSequence* s = MakeSequence(song, 2, 1920, 3840, "S", 1);
  for (int program : {11, 12}) {  // two at one tick: the later indexed wins
    CObjectEventProgramChange* change = song.AddProgramChange(s);
    change->tick = 2400;
    change->program = program;
    // Indexed only once tick and program are set, since look-ups read the values held in the index
    // entry.
    song.IndexControllerEvent(change, 2);
  }
  ExpectSameAsScan(song);
  EXPECT_EQ(song.GetProgramAt(2, 2400), 12);
  song.SetCurrentSequence(s);
  SequenceDrag drag;
  drag.anchorX = 10;
  // One zoom width to the right is a quarter, so 2400 becomes 2880. The y lies just inside the row
  // of track 3, and the indexed programs must follow to that track and tick.
  ASSERT_EQ(drag.MoveSelected(song, 10 + song.GetZoom(), song.GetTrackHeight() * 3 + 1), 1);  // a quarter later, track 3
  ExpectSameAsScan(song);
  EXPECT_EQ(song.GetProgramAt(3, 2880), 12);
  // The last event is the change to 12, so the one to 11 at the same tick takes effect again.
  song.DeleteEvent(s->lastEvent, s);
  ExpectSameAsScan(song);
  EXPECT_EQ(song.GetProgramAt(3, 2880), 11);
  song.DeleteSelected();
  ExpectSameAsScan(song);
}

}  // namespace
