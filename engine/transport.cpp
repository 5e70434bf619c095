// The transport around playback: the loop between the locators, the chase of each channel's
// state on a start or a jump, tempo changes while playing, and the count-in before a take.
#include <algorithm>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "model/song.h"

namespace {

bool ValidChannel(int c) { return c >= 0 && c <= 15; }

// Controllers chased after the others: data entry applies to the parameter the registered and
// non-registered parameter numbers (98-101) select, so it must come after them.
bool IsDataEntry(int controller) { return controller == 6 || controller == 38; }

}  // namespace

// ---- loop --------------------------------------------------------------------------------

bool CMidiEngine::LoopEndWithin(int64_t fromUs, int64_t untilUs, LoopSpan& loop) const {
  if (song->GetTransportOption() == 0) return false;
  loop.startTick = song->GetLocatorStart();
  loop.endTick = song->GetLocatorEnd();
  if (loop.startTick < 0 || loop.startTick >= loop.endTick) return false;
  loop.endUs = liveMap->TickToUs(TickPosition(loop.endTick)).count();
  // Playback that started past the end, or jumped there, runs on: only a crossing loops.
  if (fromUs >= loop.endUs || untilUs < loop.endUs) return false;
  loop.startUs = liveMap->TickToUs(TickPosition(loop.startTick)).count();
  return loop.startUs < loop.endUs;
}

void CMidiEngine::JumpToLoopStart(const LoopSpan& loop, int64_t& songToClock, int64_t& untilUs) {
  const int64_t jumpDue = loop.endUs + songToClock;  // the loop end's clock time
  EndSoundingNotes(jumpDue);
  const int64_t length = loop.endUs - loop.startUs;
  songToClock += length;
  take.Clock().ChangeAt(Microseconds(jumpDue), Microseconds(songToClock), liveMap);
  positionUs -= length;
  untilUs -= length;
  const int trackCount = std::clamp(song->GetTrackCount(), 0, 16);
  for (int t = 0; t < trackCount; ++t) playLists[t].cursor = playLists[t].FirstIndexAtTick(loop.startTick);
  // What the pass left behind (a held pedal, a bend) is reset as at a start, then the loop
  // start's own state is set.
  for (int i = 0; i < 16; ++i) SendEveryOutAt(PackMessage(kStatusControlChange + i, 121, 0), jumpDue);
  ChaseAt(loop.startTick, jumpDue);
  clockOut.Jump(*this, *liveMap, TickPosition(loop.startTick), Microseconds(jumpDue));
  // The beat detector remembers the loop's last bar, which is later than its first, and would
  // take the loop start for no beat at all: its click is asked for here.
  const int32_t quarter = song->GetTicksPerQuarter();
  if (quarter > 0 && loop.startTick % quarter == 0)
    beatEvent = song->PreviousBarTick(loop.startTick + 1) == loop.startTick ? 2 : 1;
  ++loopPasses;
}

void CMidiEngine::EndSoundingNotes(int64_t dueUs) {
  for (int c = 0; c < 16; ++c)
    for (int note = 0; note < 128; ++note) {
      if (soundingNotes[c][note] == 0) continue;
      // The channel may sound on several ports (two tracks on it): each gets the note-off.
      SendEveryOutAt(PackMessage(kStatusNoteOff + c, note, 0), dueUs);
      soundingNotes[c][note] = 0;
    }
  for (int t = 0; t < 16; ++t) song->ClearNoteActivity(t);
}

// ---- chase -------------------------------------------------------------------------------

void CMidiEngine::ChaseAt(int32_t tick, int64_t dueUs, ChasePart part) {
  const bool controllers = part != ChasePart::kHeldNotesOnly, notes = part != ChasePart::kControllersOnly;
  const int trackCount = std::clamp(song->GetTrackCount(), 0, 16);
  ChaseState state;
  for (int t = 0; t < trackCount; ++t) {
    const int c = song->GetTrackChannel(t);
    const PlayList& list = playLists[t];
    if (!ValidChannel(c) || !list.entries) continue;
    chaseIndexes[t].StateBefore(list, list.cursor, state);
    // A note that ends right on the tick is over; its note-off follows from the list anyway.
    for (int32_t i = list.cursor; i < list.count && list.entries[i].tick == tick; ++i)
      if (MessageKind(list.entries[i].message) == kStatusNoteOff)
        state.velocity[MessageData1(list.entries[i].message) & 0x7F] = 0;
    const uint32_t control = kStatusControlChange + static_cast<uint32_t>(c);
    auto sendController = [&](int number) {
      if (state.controllers[number] >= 0)
        SendPlayMessage(t, PackMessage(control, number, state.controllers[number]), dueUs);
    };
    if (controllers) {
      // The bank comes before the program it selects from.
      sendController(0);
      sendController(32);
      if (state.program >= 0) SendPlayMessage(t, PackMessage(kStatusProgramChange + c, state.program), dueUs);
      for (int number = 1; number < 120; ++number)
        if (number != 32 && !IsDataEntry(number)) sendController(number);
      sendController(6);
      sendController(38);
      if (state.pitchBend >= 0)
        SendPlayMessage(t, PackMessage(kStatusPitchBend + c, state.pitchBend & 0x7F, state.pitchBend >> 7), dueUs);
    }
    if (notes)
      for (int note = 0; note < 128; ++note)
        if (state.velocity[note] != 0)
          SendPlayMessage(t, PackMessage(kStatusNote + c, note, state.velocity[note]), dueUs);
  }
}

// ---- tempo while playing -----------------------------------------------------------------

void CMidiEngine::FollowTempoChange() {
  if (!song || playing.load() == 0) return;
  auto map = std::make_unique<TempoMap>(song->BuildTempoMap());
  std::unique_ptr<TempoMap> unused, retired;
  {
    std::lock_guard<std::mutex> lock(tempoSwapMutex);
    unused = std::move(pendingMap);  // handed over earlier and not taken yet
    retired = std::move(retiredMap);
    pendingMap = std::move(map);
    tempoSwapPending = 1;
  }
  if (retired) take.Clock().Forget(retired.get());
  // Both are freed here, outside the lock and off the timer thread.
}

void CMidiEngine::TakeTempoMap() {
  if (tempoSwapPending.load() == 0) return;
  std::unique_lock<std::mutex> lock(tempoSwapMutex, std::try_to_lock);
  if (!lock.owns_lock()) return;  // being handed over right now: the next tick takes it
  tempoSwapPending = 0;
  if (!pendingMap) return;
  // The musical position stays where it is; from it on, time runs through the new map. Before
  // a take's start the count-in keeps the time it has left.
  int64_t changeUs = lastTimeUs;  // the clock time the new map takes over at
  if (countingIn.load() != 0) {
    positionUs = countIn.Retime(*pendingMap, Microseconds(positionUs)).count();
  } else {
    // What lies within the window already handed over stays on the old map; the new one takes
    // over at the window's end, so nothing queued has to be taken back and nothing sent later can
    // overtake it (a note-off before its own note-on). Without look-ahead that is the position.
    const double horizonTick = liveMap->UsToFractionalTick(Microseconds(positionUs + lookAheadUs));
    positionUs = pendingMap->FractionalTickToUs(horizonTick).count() - lookAheadUs;
    changeUs = lastTimeUs + lookAheadUs;
  }
  clockOut.Retime(*pendingMap);
  retiredMap = std::move(swappedMap);
  swappedMap = std::move(pendingMap);
  liveMap = swappedMap.get();
  take.Clock().ChangeAt(Microseconds(changeUs), Microseconds(lastTimeUs - positionUs), liveMap);
}

// ---- count-in ----------------------------------------------------------------------------

void CMidiEngine::PrepareCountIn(int32_t startTick, int64_t startUs) {
  if (!countIn.Prepare(transportOptions.countInBars, *song, tempoMap, TickPosition(startTick), Microseconds(startUs)))
    return;
  positionUs = countIn.FirstBeatUs().count();
  countingIn = 1;
}

void CMidiEngine::CountInStep(int64_t songToClock) {
  if (countingIn.load() == 0) return;
  const MetronomeSettings m = song->GetMetronome();
  for (CountIn::Beat beat; countIn.NextBeatBy(Microseconds(positionUs), beat);) {
    const bool bar = beat.bar;
    if (bar ? m.barClickOn == 0 : m.beatClickOn == 0) continue;
    if (clickOffPending.load() != 0) {
      SendOut(clickOffMessage.load());
      clickOffPending = 0;
    }
    const uint32_t status = kStatusNote + (static_cast<uint32_t>(bar ? m.barChannel : m.beatChannel) & 0x0F);
    const int note = bar ? m.barNote : m.beatNote;
    SendOutAt(PackMessage(status, note, bar ? m.barVelocity : m.beatVelocity), beat.at.count() + songToClock);
    clickOffMessage = PackMessage(status, note, 0);
    clickOffPending = 1;
  }
  if (Microseconds(positionUs) < countIn.EndUs()) return;
  countingIn = 0;
  // The notes held across the start sound with the take, not through the clicks.
  ChaseAt(countIn.StartTick().value(), countIn.EndUs().count() + songToClock, ChasePart::kHeldNotesOnly);
}
