/*
 * Keeps a second, detached set of the song-wide edit state: plain words and five kinds of event
 * list. CopyFrom duplicates the live state event by event, SameAs compares the two, and SwapWith
 * exchanges them by relinking, so a second swap with no edit between brings the first state back.
 * ReadWords and WriteWords are a pair and must cover the same fields, or a word would be compared
 * but not restored. Events held here are owned here until a swap hands them to the song.
 */
#include "model/song_state_snapshot.h"

#include <cstring>
#include <utility>

#include "model/event_clone.h"
#include "model/event_compare.h"
#include "model/intrusive_list.h"
#include "model/shared_word.h"
#include "model/song.h"

namespace {

// A copy of a tempo, signature or text event (meta events are not cloned elsewhere).
CObjectEvent* CloneMetaEvent(const CObjectEvent& source) {
  // This cast relies on CloneEvent, which sends only events of status kStatusMeta here. Null
  // stands for a failed allocation in each branch.
  const auto& meta = static_cast<const CObjectMetaEvent&>(source);
  switch (meta.GetMetaType()) {
    case kMetaTempo: {
      auto* copy = new (std::nothrow) CObjectMetaEventTempo();
      if (copy == nullptr) return nullptr;
      const auto& tempo = static_cast<const CObjectMetaEventTempo&>(source);
      copy->tick = tempo.tick;
      copy->SetBpm(tempo.bpm);
      // An exact value of 0 means the rate is a whole BPM, so only a tempo that carries exact
      // microseconds passes them on to its copy.
      if (tempo.ExactMicroseconds() != 0) copy->SetMicrosecondsPerQuarter(tempo.ExactMicroseconds());
      copy->selected = tempo.selected;
      return copy;
    }
    case kMetaTimeSignature: {
      auto* copy = new (std::nothrow) CObjectMetaEventTimeSignature();
      if (copy == nullptr) return nullptr;
      const auto& signature = static_cast<const CObjectMetaEventTimeSignature&>(source);
      // Starts as 4/4, the second byte being the denominator's power of two (2 gives 4), so the
      // bytes are defined before GetSignature is asked for the real ones.
      uint8_t bytes[4] = {4, 2, 24, 8};
      signature.GetSignature(bytes);
      copy->tick = signature.tick;
      copy->bar = signature.bar;
      copy->SetSignature(bytes[0], bytes[1], bytes[2], bytes[3]);
      return copy;
    }
    // Any meta type other than tempo and signature is taken to be a text; a new meta class needs
    // its own case above, or this cast would misread it.
    default: {
      const auto& text = static_cast<const CObjectMetaEventText&>(source);
      auto* copy = new (std::nothrow) CObjectMetaEventText(text.kind);
      if (copy == nullptr) return nullptr;
      copy->tick = text.tick;
      if (text.data != nullptr) {
        copy->SetBytes(text.data, text.length);
        // Missing data counts as a failure only when there were bytes to copy; an empty text is
        // still a good copy. The half-built event is deleted, since no list owns it yet.
        if (text.length > 0 && copy->data == nullptr) {
          delete copy;
          return nullptr;
        }
      }
      return copy;
    }
  }
}

CObjectEvent* CloneSysEx(const CObjectEventSysEx& source) {
  auto* copy = new (std::nothrow) CObjectEventSysEx();
  if (copy == nullptr) return nullptr;
  copy->tick = source.tick;
  copy->kind = source.kind;
  copy->track = source.track;
  if (!copy->SetBytes(source.data, source.length)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

CObjectEvent* CloneEvent(const CObjectEvent& source) {
  // The status decides the downcast, so system-exclusive and meta events must be sorted out before
  // the remainder goes to CloneChannelEvent.
  if (source.GetStatus() == kStatusSysEx) return CloneSysEx(static_cast<const CObjectEventSysEx&>(source));
  return source.GetStatus() == kStatusMeta ? CloneMetaEvent(source) : CloneChannelEvent(&source);
}

// Appends copies of a list; 0 when an allocation failed (what was copied stays in the list).
bool CopyList(const CObjectEvent* from, CObjectEvent*& head, CObjectEvent*& tail, size_t& bytes) {
  for (; from != nullptr; from = from->next) {
    CObjectEvent* copy = CloneEvent(*from);
    if (copy == nullptr) return false;
    ListAppend(head, tail, copy);
    // Adds to the caller's running total, which lets CopyFrom pass the same counter through list
    // after list.
    bytes += EventBytes(*copy);
  }
  return true;
}

bool SameList(const CObjectEvent* a, const CObjectEvent* b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (!SameEventFields(*a, *b)) return false;
  }
  // The loop stops at the end of the shorter list, so both must have run out: two events against
  // the same two plus a third are different.
  return a == nullptr && b == nullptr;
}

// Exchanges a list of the song with one of the snapshot; the song's lists are typed by
// their element class, the snapshot keeps plain event links.
template <class Head>
void SwapList(Head*& songHead, Head*& songTail, CObjectEvent*& head, CObjectEvent*& tail) {
  CObjectEvent* liveHead = songHead;
  CObjectEvent* liveTail = songTail;
  // The downcast holds because each snapshot list is filled from, and swapped with, the song's
  // list of the same kind. Pairing two different kinds would compile and corrupt the song.
  songHead = static_cast<Head*>(head);
  songTail = static_cast<Head*>(tail);
  head = liveHead;
  tail = liveTail;
}

}  // namespace

SongStateSnapshot::~SongStateSnapshot() { Free(); }

void SongStateSnapshot::Free() {
  FreeEventList(lists_.tempoHead);
  FreeEventList(lists_.signatureHead);
  FreeEventList(lists_.infoTextHead);
  FreeEventList(lists_.sysExHead);
  for (int t = 0; t < kTrackCount; ++t) FreeEventList(lists_.trackEventHead[t]);
  // Clearing the heads and tails keeps the destructor, or the next CopyFrom, from freeing the same
  // events twice.
  lists_ = Lists{};
  bytes_ = 0;
}

SongStateSnapshot::Words SongStateSnapshot::ReadWords(const CSong& song) {
  Words words{};
  words.ticksPerQuarter = song.params.ticksPerQuarter;
  words.locatorStart = song.params.locatorStart;
  words.locatorEnd = song.params.locatorEnd;
  words.songEnd = song.params.songEnd;
  words.metronomeOn = song.GetMetronomeOn();
  words.includeInfo = song.params.includeInfo;
  for (int t = 0; t < kTrackCount; ++t) {
    words.trackVolume[t] = LoadSharedWord(song.params.trackVolume[t]);
    words.trackBalance[t] = LoadSharedWord(song.params.trackBalance[t]);
    words.trackBalanceOn[t] = LoadSharedWord(song.params.trackBalanceOn[t]);
    words.trackMute[t] = LoadSharedWord(song.tracks[t].mute);
    words.trackChannel[t] = song.tracks[t].channel;
  }
  words.metronome = song.GetMetronome();
  return words;
}

void SongStateSnapshot::WriteWords(CSong& song, const Words& words) {
  song.params.ticksPerQuarter = words.ticksPerQuarter;
  song.params.locatorStart = words.locatorStart;
  song.params.locatorEnd = words.locatorEnd;
  song.params.songEnd = words.songEnd;
  song.SetMetronomeOn(words.metronomeOn);
  song.params.includeInfo = words.includeInfo;
  for (int t = 0; t < kTrackCount; ++t) {
    // Only a track that differs is written and flagged: if the swap changes just the volume of
    // track 3, one resend request is raised and the other fifteen tracks stay quiet.
    if (LoadSharedWord(song.params.trackVolume[t]) != words.trackVolume[t]) {
      StoreSharedWord(song.params.trackVolume[t], words.trackVolume[t]);
      song.channelOutput[t].volumeChanged = 1;
    }
    // Balance and its switch share one request, so a change in either writes both before the flag
    // is raised.
    if (LoadSharedWord(song.params.trackBalance[t]) != words.trackBalance[t] ||
        LoadSharedWord(song.params.trackBalanceOn[t]) != words.trackBalanceOn[t]) {
      StoreSharedWord(song.params.trackBalance[t], words.trackBalance[t]);
      StoreSharedWord(song.params.trackBalanceOn[t], words.trackBalanceOn[t]);
      song.channelOutput[t].balanceChanged = 1;
    }
    // Mute and channel are written without a comparison, and no resend request is raised for them.
    StoreSharedWord(song.tracks[t].mute, words.trackMute[t]);
    song.tracks[t].channel = words.trackChannel[t];
  }
  song.SetMetronome(words.metronome);
}

bool SongStateSnapshot::CopyFrom(const CSong& song) {
  // Releases an earlier copy first, which also brings the byte total back to 0 before the lists
  // are added up.
  Free();
  words_ = ReadWords(song);
  const SongLists& from = *song.GetLists();
  // The chain stops at the first list that fails, and the track loop below tests the same result,
  // so nothing more is allocated after a failure.
  bool ok = CopyList(from.tempoHead, lists_.tempoHead, lists_.tempoTail, bytes_) &&
            CopyList(from.signatureHead, lists_.signatureHead, lists_.signatureTail, bytes_) &&
            CopyList(from.infoTextHead, lists_.infoTextHead, lists_.infoTextTail, bytes_) &&
            CopyList(from.sysExHead, lists_.sysExHead, lists_.sysExTail, bytes_);
  for (int t = 0; ok && t < kTrackCount; ++t) {
    ok = CopyList(from.trackEventHead[t], lists_.trackEventHead[t], lists_.trackEventTail[t], bytes_);
  }
  // CopyList leaves its partial copies in place on failure; they are dropped here so that a
  // refused snapshot holds no events.
  if (!ok) Free();
  return ok;
}

bool SongStateSnapshot::SameAs(const CSong& song) const {
  const Words live = ReadWords(song);
  // A byte comparison works because Words is made of 32-bit integers only, 6 + 5 × 16 + 8 = 94 of
  // them, with no padding between. A field of another size or a floating-point field would break
  // this.
  if (std::memcmp(&live, &words_, sizeof live) != 0) return false;
  const SongLists& from = *song.GetLists();
  if (!SameList(from.tempoHead, lists_.tempoHead) || !SameList(from.signatureHead, lists_.signatureHead) ||
      !SameList(from.infoTextHead, lists_.infoTextHead) || !SameList(from.sysExHead, lists_.sysExHead)) {
    return false;
  }
  for (int t = 0; t < kTrackCount; ++t) {
    if (!SameList(from.trackEventHead[t], lists_.trackEventHead[t])) return false;
  }
  return true;
}

void SongStateSnapshot::SwapWith(CSong& song) {
  // The live words must be read before WriteWords overwrites them; they then become the snapshot's
  // half of the exchange.
  const Words live = ReadWords(song);
  WriteWords(song, words_);
  words_ = live;

  SongLists& to = *song.GetLists();
  SwapList(to.tempoHead, to.tempoTail, lists_.tempoHead, lists_.tempoTail);
  SwapList(to.signatureHead, to.signatureTail, lists_.signatureHead, lists_.signatureTail);
  SwapList(to.infoTextHead, to.infoTextTail, lists_.infoTextHead, lists_.infoTextTail);
  SwapList(to.sysExHead, to.sysExTail, lists_.sysExHead, lists_.sysExTail);
  // The total is counted afresh because the snapshot now holds the song's former lists, whose size
  // may differ from the copies it gave away. Each list must therefore be swapped before its events
  // are counted.
  size_t bytes = 0;
  for (const CObjectEvent* e = lists_.sysExHead; e != nullptr; e = e->next) bytes += EventBytes(*e);
  for (const CObjectEvent* e = lists_.tempoHead; e != nullptr; e = e->next) bytes += EventBytes(*e);
  for (const CObjectEvent* e = lists_.signatureHead; e != nullptr; e = e->next) bytes += EventBytes(*e);
  for (const CObjectEvent* e = lists_.infoTextHead; e != nullptr; e = e->next) bytes += EventBytes(*e);
  for (int t = 0; t < kTrackCount; ++t) {
    // Program changes of the track lists are in the controller index: the outgoing ones
    // leave it, the incoming ones enter it.
    SwapList(to.trackEventHead[t], to.trackEventTail[t], lists_.trackEventHead[t], lists_.trackEventTail[t]);
    for (CObjectEvent* e = lists_.trackEventHead[t]; e != nullptr; e = e->next) {
      bytes += EventBytes(*e);
      if (e->GetStatus() != kStatusProgramChange) continue;
      auto* change = static_cast<CObjectEventProgramChange*>(e);
      // After the swap this list holds the outgoing events. Clearing the pointer leaves a parked
      // program change without a link to an entry that has left the index.
      song.UnindexControllerEvent(change->indexEntry);
      change->indexEntry = nullptr;
    }
    // The song's list now holds the incoming events, and its program changes are indexed under the
    // track they sit in.
    for (CObjectEvent* e = to.trackEventHead[t]; e != nullptr; e = e->next) {
      if (e->GetStatus() == kStatusProgramChange) song.IndexControllerEvent(e, t);
    }
  }
  bytes_ = bytes;
}
