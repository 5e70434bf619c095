// The playback half of the engine: play lists, start and stop, the two timer callbacks.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "model/settings.h"
#include "model/song.h"

namespace {

// The engine whose timer callback runs on this thread, if any: a Stop from there must not wait
// for the callback it is part of.
thread_local const CMidiEngine* runningCallbackOf = nullptr;

struct CallbackScope {
  explicit CallbackScope(const CMidiEngine* engine) : outer(runningCallbackOf) { runningCallbackOf = engine; }
  ~CallbackScope() { runningCallbackOf = outer; }
  const CMidiEngine* outer;
  // The song's look-up tables are rebuilt by the interface thread that edits the lists, never here.
  CSong::LookupsWithoutRebuild lookups;
};

int TrackLimit(const CSong* song) { return std::clamp(song->GetTrackCount(), 0, 16); }

// Entries one event adds to a play list.
int EntryCount(const CObjectEvent* event) {
  switch (event->GetStatus()) {
    case kStatusNote: return 2;
    case kStatusKeyPressure:
    case kStatusControlChange:
    case kStatusProgramChange:
    case kStatusChannelPressure:
    case kStatusPitchBend: return 1;
    default: return 0;
  }
}

void AppendEvent(PlayList& list, const TempoMap& map, const CObjectEvent* event, uint32_t c) {
  const int32_t tick = event->tick;
  int64_t time = map.TickToUs(TickPosition(tick)).count();
  switch (event->GetStatus()) {
    case kStatusNote: {
      auto* n = static_cast<const CObjectEventNote*>(event);
      list.Append(time, PackMessage(kStatusNote + c, n->note, n->velocity), tick);
      list.Append(map.TickToUs(TickPosition(n->endTick)).count(),
                  PackMessage(kStatusNoteOff + c, n->note, n->releaseVelocity), n->endTick);
      break;
    }
    case kStatusPitchBend: {
      auto* p = static_cast<const CObjectEventPitchBend*>(event);
      list.Append(time, PackMessage(kStatusPitchBend + c, p->lsb, p->msb), tick);
      break;
    }
    case kStatusKeyPressure: {
      auto* k = static_cast<const CObjectEventKeyAfterTouch*>(event);
      list.Append(time, PackMessage(kStatusKeyPressure + c, k->note, k->pressure), tick);
      break;
    }
    case kStatusControlChange: {
      auto* cc = static_cast<const CObjectEventControlChange*>(event);
      list.Append(time, PackMessage(kStatusControlChange + c, cc->controller, cc->value), tick);
      break;
    }
    case kStatusChannelPressure: {
      auto* p = static_cast<const CObjectEventChannelPressure*>(event);
      list.Append(time, PackMessage(kStatusChannelPressure + c, p->pressure), tick);
      break;
    }
    case kStatusProgramChange: {
      auto* p = static_cast<const CObjectEventProgramChange*>(event);
      list.Append(time, PackMessage(kStatusProgramChange + c, p->program), tick);
      break;
    }
    default: break;  // meta events are not played
  }
}

bool ValidChannel(int c) { return c >= 0 && c <= 15; }

}  // namespace

bool CMidiEngine::InTimerCallback() const { return runningCallbackOf == this; }

void CMidiEngine::FreePlayLists() {
  if (playing.load() != 0) return;
  for (PlayList& list : playLists) list.Free();
  playSysEx.clear();
  for (ChaseIndex& index : chaseIndexes) index.Clear();
}

void CMidiEngine::BuildTrackPlayList(int track, const std::vector<const CSequence*>& sequences) {
  PlayList& list = playLists[track];
  const int c = song->GetTrackChannel(track);
  if (ValidChannel(c)) {
    const CObjectEvent* trackEvents = song->GetLists()->trackEventHead[track];
    // Count first, so the array is allocated once instead of growing step by step.
    int32_t count = 0;
    for (const CObjectEvent* e = trackEvents; e; e = e->next) {
      int status = e->GetStatus();
      if (status == kStatusControlChange || status == kStatusProgramChange) ++count;
    }
    for (const CSequence* s : sequences)
      for (const CObjectEvent* e = s->firstEvent; e; e = e->next) count += EntryCount(e);
    for (const PlaySysEx& x : playSysEx) count += static_cast<int>(x.track == track);
    if (count > 0) list.Reserve(count);
    // A system-exclusive message plays on its track's output, muted with it.
    for (size_t i = 0; i < playSysEx.size(); ++i) {
      if (playSysEx[i].track != track) continue;
      list.Append(tempoMap.TickToUs(TickPosition(playSysEx[i].tick)).count(),
                  kStatusSysEx | static_cast<uint32_t>(i) << 8, playSysEx[i].tick);
    }
    for (const CObjectEvent* e = trackEvents; e; e = e->next) {
      int status = e->GetStatus();
      if (status == kStatusControlChange || status == kStatusProgramChange) AppendEvent(list, tempoMap, e, c);
    }
    for (const CSequence* s : sequences)
      for (const CObjectEvent* e = s->firstEvent; e; e = e->next) AppendEvent(list, tempoMap, e, c);
    list.Sort();
  }
  chaseIndexes[track].Build(list);
}

void CMidiEngine::BuildPlayLists() {
  if (playing.load() != 0) return;
  FreePlayLists();
  // The lists are timed through the map the timer thread will read while they play.
  tempoMap = song ? song->BuildTempoMap() : TempoMap();
  if (!song) return;
  const int trackCount = TrackLimit(song);
  std::vector<const CSequence*> sequencesOf[16];
  for (const CSequence* s = song->GetLists()->sequenceHead; s; s = s->next)
    if (s->track >= 0 && s->track < trackCount) sequencesOf[s->track].push_back(s);
  // The system-exclusive messages' bytes, as they are sent, before the tracks share them out.
  for (const CObjectEvent* e = song->GetLists()->sysExHead; e && playSysEx.size() < (1u << 24); e = e->next) {
    const auto* x = static_cast<const CObjectEventSysEx*>(e);
    PlaySysEx entry{x->track, x->tick, {}};
    if (x->kind == kStatusSysEx) entry.bytes.push_back(kStatusSysEx);
    entry.bytes.insert(entry.bytes.end(), x->data, x->data + x->length);
    playSysEx.push_back(std::move(entry));
  }
  // The tracks share nothing but the song and the map, which nobody changes meanwhile (Play
  // holds the interface thread), so on a large song they are built side by side: walking a
  // million linked events is what makes Play wait.
  std::atomic<int> next{0};
  auto work = [&] {
    for (int t = next++; t < trackCount; t = next++) BuildTrackPlayList(t, sequencesOf[t]);
  };
  const unsigned helpers =
      std::min<unsigned>(std::thread::hardware_concurrency(), static_cast<unsigned>(trackCount)) - 1;
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < helpers && helpers < 64; ++i) {
    try {
      threads.emplace_back(work);
    } catch (...) {
      break;  // no more threads to be had: the others and this one share the rest
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
  for (int t = trackCount; t < 16; ++t) chaseIndexes[t].Build(playLists[t]);
}

void CMidiEngine::SeekPlayLists(int trackCount, int32_t tick) {
  if (playing.load() != 0 || !song) return;
  int64_t us = tempoMap.TickToUs(TickPosition(tick)).count();
  trackCount = std::clamp(trackCount, 0, 16);
  for (int t = 0; t < trackCount; ++t) playLists[t].cursor = playLists[t].FirstIndexAt(us);
}

bool CMidiEngine::Play(RecordMode mode) {
  const bool record = mode == RecordMode::kRecord;
  std::lock_guard<std::mutex> lock(transportMutex);
  if (playing.load() != 0) return false;
  StopLocked(false);
  if (!song || !timers) return false;
  // A stop from a callback (the song's end) leaves that callback running its last steps on the
  // map and lists rebuilt here: it has ended once the callback lock is free.
  { std::lock_guard<std::mutex> barrier(callbackMutex); }
  TakeTrackOutputsFromSong();
  BuildPlayLists();
  UseFreshTempoMap();
  HoldTimerPeriod();
  const int32_t start = static_cast<int32_t>(positionTick.load());
  PlaceAt(start);
  if (record) ResetRecordSpans(start);
  SendStartPrograms(start);
  ResetRunState();
  clockOut.Prepare(transportOptions.midiClockOut != 0, tempoMap, TickPosition(start), Microseconds(positionUs));
  countingIn = 0;
  if (record) PrepareCountIn(start, positionUs);
  StartSongClock(start);
  // The state the callbacks read is complete before the first timer exists.
  if (record) {
    take.Open(*song, settings ? settings->metronomeWhileRecording : 0);
    recording = 1;
  }
  playing = 1;
  stopped = 0;
  if (StartTimers()) return true;
  AbandonStart(record);
  return false;
}

void CMidiEngine::UseFreshTempoMap() {
  {
    // No timer runs: the maps of the last run can go, and the new run times with the fresh one.
    std::lock_guard<std::mutex> lock(tempoSwapMutex);
    pendingMap.reset();
    retiredMap.reset();
    tempoSwapPending = 0;
  }
  swappedMap.reset();
  liveMap = &tempoMap;
}

void CMidiEngine::HoldTimerPeriod() {
  uint32_t minPeriod = 1, maxPeriod = 1;
  timers->GetCaps(minPeriod, maxPeriod);
  uint32_t p = std::max<uint32_t>(minPeriod, 1);
  timerPeriod = p < maxPeriod ? p : maxPeriod;
  timers->BeginPeriod(timerPeriod);
  periodHeld = 1;
}

void CMidiEngine::PlaceAt(int32_t start) {
  SeekPlayLists(song->GetTrackCount(), start);
  tempo = song->GetTempoAt(start);
  uint8_t sig[4];
  song->GetTimeSignatureAt(start, sig);
  for (int i = 0; i < 4; ++i) signature[i] = sig[i];
  positionUs = tempoMap.TickToUs(TickPosition(start)).count();
  positionMs = static_cast<uint32_t>(tempoMap.TickToMs(TickPosition(start)).count());
}

void CMidiEngine::ResetRecordSpans(int32_t start) {
  for (RecordSpan& span : recordSpan) {
    span.startTick = start;
    span.lastTick = start;
  }
}

void CMidiEngine::SendStartPrograms(int32_t start) {
  for (int i = 0; i < 16; ++i) {
    SendEveryOut(PackMessage(kStatusControlChange + i, 121, 0));
    int c = song->GetTrackChannel(i);
    if (ValidChannel(c)) SendTrackOut(i, PackMessage(kStatusProgramChange + c, song->GetProgramAt(i, start)));
  }
}

void CMidiEngine::ResetRunState() {
  for (int32_t& silenced : muteSilenced) silenced = 0;
  // The play list carries the sends from the song: what the mixer turned before is in it.
  for (int i = 0; i < 16; ++i) {
    if (ChannelOutputState* state = song->GetChannelOutput(i)) state->reverbSendPending = state->chorusSendPending = -1;
  }
  tickInterval = 10;
  lastTimeUs = timers->NowUs().count();
  beatEvent = 0;
  seekPending = 0;
  loopPasses = 0;
  lookAheadUs = 0;
  clickDueUs = clickOffDueUs = INT64_MIN;
  for (auto& channel : soundingNotes) std::fill(std::begin(channel), std::end(channel), uint8_t{0});
}

void CMidiEngine::StartSongClock(int32_t start) {
  // The song's clock starts where its first events can be on time. The first tick runs at once
  // and hands them over; a port that schedules gets them its own lead and a tick to spare ahead
  // (so a late first tick is still in time), one that does not sends them there and then. The
  // start's resets and programs (SendStartPrograms) and its chased state (below) go out now,
  // before them.
  const int64_t tickUs = static_cast<int64_t>(std::max<uint32_t>(timerPeriod, tickInterval.load())) * 1000;
  const int64_t lead = OutputLeadUs();
  const int64_t preRollUs = lead > 0 ? lead + tickUs : 0;
  positionUs -= preRollUs;
  lookAheadUs = preRollUs;  // nothing before the first position is left to hand over
  preRollEndUs = lastTimeUs + preRollUs;
  songStartUs = lastTimeUs - positionUs;
  take.Clock().Start(Microseconds(lastTimeUs - positionUs), liveMap);  // after the count-in moved the position back
  ChaseAt(start, lastTimeUs, countingIn.load() != 0 ? ChasePart::kControllersOnly : ChasePart::kAll);
}

bool CMidiEngine::StartTimers() {
  uint32_t delay = std::max<uint32_t>(timerPeriod, tickInterval.load());
  TimerId playbackId = 0, positionId = 0;
  {
    // No tick runs before both ids are stored, so a re-armed timer id is never overwritten.
    std::lock_guard<std::mutex> hold(callbackMutex);
    playbackId = timers->StartOneShot(Milliseconds(0), timerPeriod, [this] { OnPlaybackTick(); });
    if (playbackId != 0u)
      positionId = timers->StartPeriodic(Milliseconds(delay), timerPeriod, [this] { OnPositionTick(); });
    playbackTimer = playbackId;
    positionTimer = positionId;
  }
  return playbackId != 0 && positionId != 0;
}

void CMidiEngine::AbandonStart(bool record) {
  stopped = 1;
  KillTimers(true);
  playing = 0;
  if (record) {
    recording = 0;
    take.Close(song);
    take.Free();
  }
}

void CMidiEngine::Stop() {
  bool fromCallback = runningCallbackOf == this;
  std::unique_lock<std::mutex> lock(transportMutex, std::defer_lock);
  if (fromCallback) {
    // The interface thread is starting or stopping right now and waits for this callback.
    if (!lock.try_lock()) {
      stopped = 1;
      return;
    }
  } else {
    lock.lock();
  }
  StopLocked(fromCallback);
}

void CMidiEngine::KillTimers(bool waitForRunningTick) {
  if (timers) {
    timers->Kill(playbackTimer.exchange(0));
    timers->Kill(positionTimer.exchange(0));
    if (waitForRunningTick) {
      // A tick that was running has ended once the callback lock is free; kill what it re-armed.
      { std::lock_guard<std::mutex> barrier(callbackMutex); }
      timers->Kill(playbackTimer.exchange(0));
      timers->Kill(positionTimer.exchange(0));
    }
    if (periodHeld != 0) timers->EndPeriod(timerPeriod);
  }
  periodHeld = 0;
}

void CMidiEngine::StopLocked(bool fromCallback) {
  if (playing.load() != 0) {
    stopped = 1;
    KillTimers(!fromCallback);
    SilenceAll();
    clockOut.Stop(*this);
    playing = 0;
    if (recording.load() != 0) {
      recording = 0;
      take.Close(song);
      takePending = 1;
    }
  }
  stopped = 1;
  if (!fromCallback) FinishPendingTakeLocked();
}

bool CMidiEngine::FinishPendingTake() {
  if (takePending.load() == 0) return false;
  std::lock_guard<std::mutex> lock(transportMutex);
  return FinishPendingTakeLocked();
}

bool CMidiEngine::FinishPendingTakeLocked() {
  if (takePending.exchange(0) == 0) return false;
  if (song) {
    int quantize = settings && settings->quantizeOn != 0 ? settings->quantizeDivision : -1;
    ConvertRecording(quantize);
  }
  take.Free();
  return true;
}

void CMidiEngine::SilenceAll() {
  WithdrawAndResetEvery(false);
  for (int i = 0; i < 16; ++i) {
    SendEveryOut(PackMessage(kStatusControlChange + i, 120, 0));
    SendEveryOut(PackMessage(kStatusControlChange + i, 123, 0));
    if (song) song->ClearNoteActivity(i);
  }
  ResetEvery();
}

void CMidiEngine::SetPosition(int32_t tick) {
  if (!song) {
    positionTick = static_cast<uint32_t>(tick);
    return;
  }
  tempo = song->GetTempoAt(tick);
  uint8_t sig[4];
  song->GetTimeSignatureAt(tick, sig);
  for (int i = 0; i < 4; ++i) signature[i] = sig[i];
  std::lock_guard<std::mutex> transport(transportMutex);
  uint32_t ms = static_cast<uint32_t>(song->TickToMs(TickPosition(tick)).count());
  if (playing.load() != 0) {
    // The lists are fixed while playing; only the timer thread moves their cursors, so the new
    // cursors are handed over and taken by the next playback tick. They are found by tick, and
    // the timer thread times the jump through the map it plays with.
    std::lock_guard<std::mutex> lock(seekMutex);
    for (int t = 0; t < 16; ++t) pendingCursor[t] = playLists[t].FirstIndexAtTick(tick);
    pendingTick = static_cast<uint32_t>(tick);
    seekPending = 1;
  }
  positionTick = static_cast<uint32_t>(tick);
  positionMs = ms;
}

void CMidiEngine::ApplyPendingSeek(int64_t clock) {
  if (seekPending.load() == 0) return;
  int32_t tick = 0;
  {
    std::lock_guard<std::mutex> lock(seekMutex);
    for (int t = 0; t < 16; ++t) playLists[t].cursor = pendingCursor[t];
    tick = static_cast<int32_t>(pendingTick);
    positionTick = pendingTick;
    clickDueUs = clickOffDueUs = INT64_MIN;
    seekPending = 0;
  }
  // The jump lands now: the clock starts over from the new position at this tick's time.
  positionUs = liveMap->TickToUs(TickPosition(tick)).count();
  positionMs = static_cast<uint32_t>(positionUs / 1000);
  lastTimeUs = clock;
  songStartUs = lastTimeUs - positionUs;
  take.Clock().ChangeAt(Microseconds(clock), Microseconds(songStartUs.load()), liveMap);
  countingIn = 0;
  // What sounded before the jump must not hang on: drop what is queued, end every sounding note.
  WithdrawAndResetEvery(true);
  for (int t = 0; t < 16; ++t) song->ClearNoteActivity(t);
  for (auto& channel : soundingNotes) std::fill(std::begin(channel), std::end(channel), uint8_t{0});
  for (int i = 0; i < 16; ++i) SendEveryOutAt(PackMessage(kStatusControlChange + i, 121, 0), clock);
  ChaseAt(tick, clock);
  clockOut.Jump(*this, *liveMap, TickPosition(tick), Microseconds(clock));
}

void CMidiEngine::OnPlaybackTick() {
  std::lock_guard<std::mutex> lock(callbackMutex);
  CallbackScope scope(this);
  PlaybackTick();
}

void CMidiEngine::OnPositionTick() {
  std::lock_guard<std::mutex> lock(callbackMutex);
  CallbackScope scope(this);
  PositionTick();
}

int64_t CMidiEngine::EntryUs(const PlayEntry& entry) const {
  return liveMap == &tempoMap ? entry.timeUs : liveMap->TickToUs(TickPosition(entry.tick)).count();
}

void CMidiEngine::SendPlayMessage(int t, uint32_t m, int64_t due) {
  if ((m & 0xFF) == kStatusSysEx) {
    if (!song->IsTrackSilenced(t) && (m >> 8) < playSysEx.size()) SendTrackSysExAt(t, playSysEx[m >> 8].bytes, due);
    return;
  }
  ChannelOutputState* state = song->GetChannelOutput(t);
  const uint32_t kind = MessageKind(m);
  if (kind == kStatusControlChange && MessageData1(m) == 7) {
    int value = static_cast<int>(MessageData2(m));
    if (state) state->lastVolume = value;
    SendTrackOutAt(
        t, (m & 0xFFFF) | (static_cast<uint32_t>(std::min(127, value * song->GetTrackVolume(t) / 100)) << 16), due);
  } else if (kind == kStatusControlChange && MessageData1(m) == 10) {
    if (state) state->lastPan = static_cast<int>(MessageData2(m));
    SendTrackOutAt(t,
                   song->GetTrackBalanceOn(t) != 0
                       ? (m & 0xFFFF) | (static_cast<uint32_t>(song->GetTrackBalance(t) & 0x7F) << 16)
                       : m,
                   due);
  } else if (!song->IsTrackSilenced(t)) {
    SendTrackOutAt(t, m, due);
    uint8_t& sounding = soundingNotes[MessageChannel(m)][MessageData1(m) & 0x7F];
    if (kind == kStatusNote && MessageData2(m) != 0) {
      song->AddNoteActivity(t, static_cast<int>(MessageData1(m)), static_cast<int>(MessageData2(m)));
      if (sounding < 255) ++sounding;
    } else if (kind == kStatusNoteOff || kind == kStatusNote) {
      song->RemoveNoteActivity(t, static_cast<int>(MessageData1(m)));
      if (sounding > 0) --sounding;
    }
  }
}

void CMidiEngine::DispatchDue(int64_t until, int64_t songToClock) {
  int trackCount = TrackLimit(song);
  for (int t = 0; t < trackCount; ++t) {
    int c = song->GetTrackChannel(t);
    if (!ValidChannel(c)) continue;
    ChannelOutputState* state = song->GetChannelOutput(t);
    if (state && state->volumeChanged.load() != 0) {
      SendTrackOut(t, PackMessage(kStatusControlChange + c, 7,
                                  std::min(127, state->lastVolume.load() * song->GetTrackVolume(t) / 100)));
      state->volumeChanged = 0;
    }
    if (state && state->balanceChanged.load() != 0) {
      SendTrackOut(t, PackMessage(kStatusControlChange + c, 10,
                                  song->GetTrackBalanceOn(t) != 0 ? song->GetTrackBalance(t) : state->lastPan.load()));
      state->balanceChanged = 0;
    }
    if (state) {
      const int32_t reverb = state->reverbSendPending.exchange(-1);
      if (reverb >= 0) SendTrackOut(t, PackMessage(kStatusControlChange + c, 91, reverb));
      const int32_t chorus = state->chorusSendPending.exchange(-1);
      if (chorus >= 0) SendTrackOut(t, PackMessage(kStatusControlChange + c, 93, chorus));
    }
    PlayList& list = playLists[t];
    while (list.entries && list.cursor < list.count) {
      const PlayEntry& entry = list.entries[list.cursor];
      const int64_t time = EntryUs(entry);
      if (time > until) break;
      SendPlayMessage(t, entry.message, time + songToClock);
      ++list.cursor;
    }
    // A track going mute (or left out by another's solo) ends its notes once, not on every tick: a DIN line has no room
    // to spare. What a scheduling port already holds for the track plays out; the silence is due right after it, at the
    // end of the window handed over, so nothing queued can sound on past it and what other tracks have queued is left
    // alone.
    const bool muted = song->IsTrackSilenced(t);
    if (muted && (muteSilenced[t] == 0)) {
      SendTrackOutAt(t, PackMessage(kStatusControlChange + c, 123, 0), until + songToClock);
      song->ClearNoteActivity(t);
      std::fill(std::begin(soundingNotes[c]), std::end(soundingNotes[c]), uint8_t{0});
    }
    muteSilenced[t] = muted ? 1 : 0;
  }
  clockOut.Step(*this, *liveMap, Microseconds(until), Microseconds(songToClock));
}

// A callback's stop that found the transport taken (the interface still in Play, the first tick
// runs at once) only set stopped: the next tick completes it, so one is armed for it. A stop
// of the interface kills it with the others once this callback has ended.
void CMidiEngine::ArmForDeferredStop() {
  if (playing.load() == 0 || !timers) return;
  const TimerId next =
      timers->StartOneShot(Milliseconds(std::max<uint32_t>(timerPeriod, 1)), timerPeriod, [this] { OnPlaybackTick(); });
  if (next != 0u) playbackTimer = next;
}

void CMidiEngine::PlaybackTick() {
  if (stopped.load() != 0 || !song) {
    Stop();
    ArmForDeferredStop();
    return;
  }
  // A port whose server went away takes nothing more: playback ends here instead of running on
  // into a device that cannot sound.
  CheckDevices();
  if (stopped.load() != 0) {
    ArmForDeferredStop();
    return;
  }
  // The clock follows wall time and is brought up to date before sending, so an entry leaves at
  // the first tick at or after its time, not one tick later. Each entry is handed to the port
  // with the clock time it falls due at; a port that schedules gets the entries of a window
  // ahead (its own lead plus two ticks, so a late tick still hands them over in time) and plays
  // each on that exact time.
  int64_t clock = timers->NowUs().count();
  ApplyPendingSeek(clock);
  TakeTempoMap();
  // Everything up to the last tick's horizon has been handed over already.
  int64_t previous = positionUs + lookAheadUs;
  positionUs += clock - lastTimeUs;
  lastTimeUs = clock;
  int64_t songToClock = clock - positionUs;
  songStartUs = songToClock;
  const uint32_t delay = std::max<uint32_t>(timerPeriod, tickInterval.load());
  const int64_t lead = OutputLeadUs();
  lookAheadUs = lead > 0 ? lead + 2 * static_cast<int64_t>(delay) * 1000 : 0;
  ClickStep(songToClock);
  CountInStep(songToClock);
  int64_t until = positionUs + lookAheadUs;
  // The loop's end splits this tick's dispatch: what comes before it, then the jump, then the
  // entries from the loop start, due after the end's time. A loop shorter than a tick repeats.
  constexpr int kMostJumpsPerTick = 64;
  LoopSpan loop;
  for (int jumps = 0; jumps < kMostJumpsPerTick && LoopEndWithin(previous, until, loop); ++jumps) {
    DispatchDue(loop.endUs - 1, songToClock);
    JumpToLoopStart(loop, songToClock, until);
    previous = loop.startUs;
  }
  DispatchDue(until, songToClock);
  songStartUs = songToClock;
  // A loop jump is made as soon as the handed-over window reaches the loop end, so the clock
  // can stand up to that window before the loop start (before 0 for a loop from the start).
  if (countingIn.load() == 0 && clock >= preRollEndUs)
    positionMs = static_cast<uint32_t>(std::max<int64_t>(positionUs, 0) / 1000);
  if (stopped.load() != 0) return;  // a stop arrived during this run: do not re-arm
  TimerId next = timers->StartOneShot(Milliseconds(delay), timerPeriod, [this] { OnPlaybackTick(); });
  if (next == 0) {
    Stop();
    return;
  }
  playbackTimer = next;
}

void CMidiEngine::PositionTick() {
  if (stopped.load() != 0 || !song) return;
  if (seekPending.load() != 0) return;  // the clock still holds the old position until the jump
  if (countingIn.load() != 0) return;   // the song waits at the take's start
  int32_t tick = liveMap->MsToTick(Milliseconds(positionMs.load())).value();
  positionTick = static_cast<uint32_t>(tick);
  if (tick > song->GetSongEnd()) Stop();
  uint8_t sig[4];
  song->GetTimeSignatureAt(tick, sig);
  for (int i = 0; i < 4; ++i) signature[i] = sig[i];
  // Beats are looked for as far ahead as messages are handed over, so a click scheduled on its
  // beat reaches the port as early as the notes due with it.
  int32_t beatAt =
      lookAheadUs > 0
          ? liveMap->MsToTick(Milliseconds(static_cast<uint32_t>((positionUs + lookAheadUs) / 1000))).value()
          : tick;
  int beat = song->CheckBeat(beatAt);
  if (beat != 0) {
    const int32_t quarter = std::max(1, liveMap->TicksPerQuarter());
    beatTick = beatAt - beatAt % quarter;
    beatEvent = beat;
  }
  tempo = liveMap->TempoAt(TickPosition(tick));
}
