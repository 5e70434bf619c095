// The playback half of the engine: play lists, start and stop, the two timer callbacks.
#include <algorithm>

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
  int64_t time = map.TickToUs(event->tick);
  switch (event->GetStatus()) {
    case kStatusNote: {
      auto* n = static_cast<const CObjectEventNote*>(event);
      list.Append(time, PackMessage(0x90 + c, n->note, n->velocity));
      list.Append(map.TickToUs(n->endTick), PackMessage(0x80 + c, n->note, 0));
      break;
    }
    case kStatusPitchBend: {
      auto* p = static_cast<const CObjectEventPitchBend*>(event);
      list.Append(time, PackMessage(0xE0 + c, p->lsb, p->msb));
      break;
    }
    case kStatusKeyPressure: {
      auto* k = static_cast<const CObjectEventKeyAfterTouch*>(event);
      list.Append(time, PackMessage(0xA0 + c, k->note, k->pressure));
      break;
    }
    case kStatusControlChange: {
      auto* cc = static_cast<const CObjectEventControlChange*>(event);
      list.Append(time, PackMessage(0xB0 + c, cc->controller, cc->value));
      break;
    }
    case kStatusChannelPressure: {
      auto* p = static_cast<const CObjectEventChannelPressure*>(event);
      list.Append(time, PackMessage(0xD0 + c, p->pressure));
      break;
    }
    case kStatusProgramChange: {
      auto* p = static_cast<const CObjectEventProgramChange*>(event);
      list.Append(time, PackMessage(0xC0 + c, p->program));
      break;
    }
    default: break;  // meta events are not played
  }
}

int ValidChannel(int c) { return c >= 0 && c <= 15; }

}  // namespace

int CMidiEngine::InTimerCallback() const { return runningCallbackOf == this ? 1 : 0; }

void CMidiEngine::FreePlayLists() {
  if (playing.load()) return;
  for (PlayList& list : playLists) list.Free();
}

void CMidiEngine::BuildPlayLists() {
  if (playing.load()) return;
  FreePlayLists();
  // The lists are timed through the map the timer thread will read while they play.
  tempoMap.Assign(song);
  if (!song) return;
  const SongLists* lists = song->GetLists();
  int trackCount = TrackLimit(song);
  // Count first, so each array is allocated once instead of growing step by step.
  int32_t counts[16] = {};
  for (int t = 0; t < trackCount; ++t)
    for (const CObjectEvent* e = lists->trackEventHead[t]; e; e = e->next) {
      int status = e->GetStatus();
      if (status == kStatusControlChange || status == kStatusProgramChange) ++counts[t];
    }
  for (const CSequence* s = lists->sequenceHead; s; s = s->next) {
    if (s->track < 0 || s->track >= trackCount || !ValidChannel(song->GetTrackChannel(s->track))) continue;
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) counts[s->track] += EntryCount(e);
  }
  for (int t = 0; t < trackCount; ++t)
    if (counts[t] > 0) playLists[t].Reserve(counts[t]);

  for (int t = 0; t < trackCount; ++t) {
    int c = song->GetTrackChannel(t);
    if (!ValidChannel(c)) continue;
    for (const CObjectEvent* e = lists->trackEventHead[t]; e; e = e->next) {
      int status = e->GetStatus();
      if (status == kStatusControlChange || status == kStatusProgramChange) AppendEvent(playLists[t], tempoMap, e, c);
    }
  }
  for (const CSequence* s = lists->sequenceHead; s; s = s->next) {
    if (s->track < 0 || s->track >= trackCount) continue;
    int c = song->GetTrackChannel(s->track);
    if (!ValidChannel(c)) continue;
    for (const CObjectEvent* e = s->firstEvent; e; e = e->next) AppendEvent(playLists[s->track], tempoMap, e, c);
  }
  for (PlayList& list : playLists) list.Sort();
}

void CMidiEngine::SeekPlayLists(int trackCount, int32_t tick) {
  if (playing.load() || !song) return;
  int64_t us = tempoMap.TickToUs(tick);
  trackCount = std::clamp(trackCount, 0, 16);
  for (int t = 0; t < trackCount; ++t) playLists[t].cursor = playLists[t].FirstIndexAt(us);
}

int CMidiEngine::Play(int record) {
  std::lock_guard<std::mutex> lock(transportMutex);
  if (playing.load()) return 0;
  StopLocked(false);
  if (!song || !timers) return 0;
  BuildPlayLists();

  uint32_t minPeriod = 1, maxPeriod = 1;
  timers->GetCaps(minPeriod, maxPeriod);
  uint32_t p = std::max<uint32_t>(minPeriod, 1);
  timerPeriod = p < maxPeriod ? p : maxPeriod;
  timers->BeginPeriod(timerPeriod);
  periodHeld = 1;

  int32_t start = static_cast<int32_t>(positionTick.load());
  SeekPlayLists(song->GetTrackCount(), start);
  tempo = song->GetTempoAt(start);
  uint8_t sig[4];
  song->GetTimeSignatureAt(start, sig);
  for (int i = 0; i < 4; ++i) signature[i] = sig[i];
  positionUs = tempoMap.TickToUs(start);
  positionMs = tempoMap.TickToMs(start);

  for (int i = 0; i < 16; ++i) {
    if (record) {
      recordSpan[i].startTick = start;
      recordSpan[i].lastTick = start;
    }
    SendOut(PackMessage(0xB0 + i, 121, 0));
    int c = song->GetTrackChannel(i);
    if (ValidChannel(c)) SendOut(PackMessage(0xC0 + c, song->GetProgramAt(i, start)));
  }
  for (int32_t& silenced : muteSilenced) silenced = 0;
  tickInterval = 10;
  lastTimeUs = timers->NowUs();
  songStartUs = lastTimeUs - positionUs;
  beatEvent = 0;
  seekPending = 0;
  lookAheadUs = 0;
  clickDueUs = clickOffDueUs = INT64_MIN;
  for (int t = 0; t < 16; ++t) mutedAsSent[t] = song->GetTrackMute(t);

  // The state the callbacks read is complete before the first timer exists.
  if (record) {
    recordBuffer.Open();
    savedMetronomeOn = song->GetMetronomeOn();
    song->SetMetronomeOn(settings ? settings->metronomeWhileRecording : 0);
    recording = 1;
  }
  playing = 1;
  stopped = 0;

  uint32_t delay = std::max<uint32_t>(timerPeriod, tickInterval.load());
  TimerId playbackId = 0, positionId = 0;
  {
    // No tick runs before both ids are stored, so a re-armed timer id is never overwritten.
    std::lock_guard<std::mutex> hold(callbackMutex);
    playbackId = timers->StartOneShot(delay, timerPeriod, [this] { OnPlaybackTick(); });
    if (playbackId) positionId = timers->StartPeriodic(delay, timerPeriod, [this] { OnPositionTick(); });
    playbackTimer = playbackId;
    positionTimer = positionId;
  }
  if (playbackId == 0 || positionId == 0) {
    stopped = 1;
    timers->Kill(playbackTimer.exchange(0));
    { std::lock_guard<std::mutex> barrier(callbackMutex); }
    timers->Kill(playbackTimer.exchange(0));
    timers->Kill(positionTimer.exchange(0));
    timers->EndPeriod(timerPeriod);
    periodHeld = 0;
    playing = 0;
    if (record) {
      recording = 0;
      recordBuffer.Close();
      recordBuffer.Free();
      song->SetMetronomeOn(savedMetronomeOn);
    }
    return 0;
  }
  return 1;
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

void CMidiEngine::StopLocked(bool fromCallback) {
  if (playing.load()) {
    stopped = 1;
    if (timers) {
      timers->Kill(playbackTimer.exchange(0));
      timers->Kill(positionTimer.exchange(0));
      if (!fromCallback) {
        // A tick that was running has ended once the callback lock is free; kill what it re-armed.
        { std::lock_guard<std::mutex> barrier(callbackMutex); }
        timers->Kill(playbackTimer.exchange(0));
        timers->Kill(positionTimer.exchange(0));
      }
      if (periodHeld) timers->EndPeriod(timerPeriod);
    }
    periodHeld = 0;
    SilenceAll();
    playing = 0;
    if (recording.load()) {
      recording = 0;
      recordBuffer.Close();
      if (song) song->SetMetronomeOn(savedMetronomeOn);
      takePending = 1;
    }
  }
  stopped = 1;
  if (!fromCallback) FinishPendingTakeLocked();
}

int CMidiEngine::FinishPendingTake() {
  if (!takePending.load()) return 0;
  std::lock_guard<std::mutex> lock(transportMutex);
  return FinishPendingTakeLocked();
}

int CMidiEngine::FinishPendingTakeLocked() {
  if (!takePending.exchange(0)) return 0;
  if (song) {
    int quantize = settings && settings->quantizeOn ? settings->quantizeDivision : -1;
    ConvertRecording(quantize);
  }
  recordBuffer.Free();
  return 1;
}

void CMidiEngine::SilenceAll() {
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) output->Withdraw();
  }
  for (int i = 0; i < 16; ++i) {
    SendOut(PackMessage(0xB0 + i, 120, 0));
    SendOut(PackMessage(0xB0 + i, 123, 0));
    if (song) song->ClearNoteActivity(i);
  }
  std::lock_guard<std::mutex> lock(outputMutex);
  if (output) output->Reset();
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
  uint32_t ms = static_cast<uint32_t>(song->TickToMs(tick));
  if (playing.load()) {
    // The lists are fixed while playing; only the timer thread moves their cursors, so the new
    // cursors are handed over and taken by the next playback tick. They are timed through the
    // map taken at Play, so the jump is too.
    std::lock_guard<std::mutex> lock(seekMutex);
    int64_t us = tempoMap.TickToUs(tick);
    ms = tempoMap.TickToMs(tick);
    for (int t = 0; t < 16; ++t) pendingCursor[t] = playLists[t].FirstIndexAt(us);
    pendingUs = us;
    pendingTick = static_cast<uint32_t>(tick);
    seekPending = 1;
  }
  positionTick = static_cast<uint32_t>(tick);
  positionMs = ms;
}

void CMidiEngine::ApplyPendingSeek() {
  if (!seekPending.load()) return;
  {
    std::lock_guard<std::mutex> lock(seekMutex);
    for (int t = 0; t < 16; ++t) playLists[t].cursor = pendingCursor[t];
    positionUs = pendingUs;
    positionMs = static_cast<uint32_t>(pendingUs / 1000);
    positionTick = pendingTick;
    songStartUs = lastTimeUs - positionUs;
    clickDueUs = clickOffDueUs = INT64_MIN;
    seekPending = 0;
  }
  // What sounded before the jump must not hang on: drop what is queued, end every sounding note.
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) {
      output->Withdraw();
      output->Reset();
    }
  }
  for (int t = 0; t < 16; ++t) song->ClearNoteActivity(t);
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

void CMidiEngine::PlaybackTick() {
  if (stopped.load() || !song) {
    Stop();
    return;
  }
  // A port whose server went away takes nothing more: playback ends here instead of running on
  // into a device that cannot sound.
  CheckDevices();
  if (stopped.load()) return;
  ApplyPendingSeek();
  // The clock follows wall time and is brought up to date before sending, so an entry leaves at
  // the first tick at or after its time, not one tick later. Each entry is handed to the port
  // with the clock time it falls due at; a port that schedules gets the entries of a window
  // ahead (its own lead plus two ticks, so a late tick still hands them over in time) and plays
  // each on that exact time.
  int64_t clock = timers->NowUs();
  positionUs += clock - lastTimeUs;
  lastTimeUs = clock;
  positionMs = static_cast<uint32_t>(positionUs / 1000);
  const int64_t now = positionUs;
  const int64_t songToClock = clock - now;
  songStartUs = songToClock;
  const uint32_t delay = std::max<uint32_t>(timerPeriod, tickInterval.load());
  const int64_t lead = OutputLeadUs();
  lookAheadUs = lead > 0 ? lead + 2 * static_cast<int64_t>(delay) * 1000 : 0;
  const int64_t horizon = now + lookAheadUs;
  int trackCount = TrackLimit(song);
  if (lookAheadUs > 0) {
    int changed = 0;
    for (int t = 0; t < trackCount; ++t) changed |= song->GetTrackMute(t) != mutedAsSent[t];
    if (changed) WithdrawAhead(now, songToClock);
  }
  ClickStep(songToClock);
  for (int t = 0; t < trackCount; ++t) {
    int c = song->GetTrackChannel(t);
    if (!ValidChannel(c)) continue;
    ChannelOutputState* state = song->GetChannelOutput(t);
    int volume = song->GetTrackVolume(t);
    int balanceOn = song->GetTrackBalanceOn(t);
    if (state && state->volumeChanged.load()) {
      SendOut(PackMessage(0xB0 + c, 7, std::min(127, state->lastVolume.load() * volume / 100)));
      state->volumeChanged = 0;
    }
    if (state && state->balanceChanged.load()) {
      SendOut(PackMessage(0xB0 + c, 10, balanceOn ? song->GetTrackBalance(t) : state->lastPan.load()));
      state->balanceChanged = 0;
    }
    int muted = song->GetTrackMute(t);
    mutedAsSent[t] = muted;
    PlayList& list = playLists[t];
    while (list.entries && list.cursor < list.count && list.entries[list.cursor].timeUs <= horizon) {
      uint32_t m = list.entries[list.cursor].message;
      const int64_t due = list.entries[list.cursor].timeUs + songToClock;
      uint32_t kind = MessageKind(m);
      if (kind == 0xB0 && MessageData1(m) == 7) {
        int value = static_cast<int>(MessageData2(m));
        if (state) state->lastVolume = value;
        SendOutAt((m & 0xFFFF) | (static_cast<uint32_t>(std::min(127, value * volume / 100)) << 16), due);
      } else if (kind == 0xB0 && MessageData1(m) == 10) {
        if (state) state->lastPan = static_cast<int>(MessageData2(m));
        SendOutAt(balanceOn ? (m & 0xFFFF) | (static_cast<uint32_t>(song->GetTrackBalance(t) & 0x7F) << 16) : m, due);
      } else if (!muted) {
        SendOutAt(m, due);
        if (kind == 0x90) song->AddNoteActivity(t, MessageData1(m), MessageData2(m));
        else if (kind == 0x80) song->RemoveNoteActivity(t, MessageData1(m));
      }
      ++list.cursor;
    }
    // A track going mute ends its notes once, not on every tick: a DIN line has no room to spare.
    if (muted && !muteSilenced[t]) {
      SendOut(PackMessage(0xB0 + c, 123, 0));
      song->ClearNoteActivity(t);
    }
    muteSilenced[t] = muted ? 1 : 0;
  }
  if (stopped.load()) return;  // a stop arrived during this run: do not re-arm
  TimerId next = timers->StartOneShot(delay, timerPeriod, [this] { OnPlaybackTick(); });
  if (next == 0) {
    Stop();
    return;
  }
  playbackTimer = next;
}

void CMidiEngine::WithdrawAhead(int64_t songUs, int64_t songToClock) {
  const int64_t from = songUs + songToClock;
  {
    std::lock_guard<std::mutex> lock(outputMutex);
    if (output) output->WithdrawFrom(from);
  }
  // What was handed over for song time songUs and later goes again, under the mute states of now.
  for (PlayList& list : playLists) list.cursor = std::min(list.cursor, list.FirstIndexAt(songUs));
  // The scheduled click went with it: it is handed over again as it was.
  if (clickDueUs >= from) SendOutAt(clickMessage, clickDueUs);
  if (clickOffDueUs >= from) SendOutAt(clickMessage & 0xFFFF, clickOffDueUs);
}

void CMidiEngine::PositionTick() {
  if (stopped.load() || !song) return;
  if (seekPending.load()) return;  // the clock still holds the old position until the jump
  int32_t tick = tempoMap.MsToTick(positionMs.load());
  positionTick = static_cast<uint32_t>(tick);
  if (tick > song->GetSongEnd()) Stop();
  uint8_t sig[4];
  song->GetTimeSignatureAt(tick, sig);
  for (int i = 0; i < 4; ++i) signature[i] = sig[i];
  // Beats are looked for as far ahead as messages are handed over, so a click scheduled on its
  // beat reaches the port as early as the notes due with it.
  int32_t beatAt = lookAheadUs > 0 ? tempoMap.MsToTick(static_cast<uint32_t>((positionUs + lookAheadUs) / 1000)) : tick;
  int beat = song->CheckBeat(beatAt);
  if (beat != 0) {
    const int32_t quarter = std::max(1, tempoMap.TicksPerQuarter());
    beatTick = beatAt - beatAt % quarter;
    beatEvent = beat;
  }
  tempo = tempoMap.TempoAt(tick);
}
