/*
 * Turns tempo, signature, controller and program items into edits of one song's lists, keeping
 * list lengths so that a slow edit's cost is known beforehand. Signatures and track events first
 * compare their tick with the list's tail and append when they can; other items for a valid track
 * are charged to a shared budget and handed to the song's setter, after which the list is counted
 * again. Tempos use a tick index instead, built on the first tempo call. Index and counts mirror
 * the lists, so nothing else may change those lists while the object lives.
 */
#include "files/song_list_appender.h"

#include <new>

#include "model/intrusive_list.h"
#include "model/song.h"

namespace {

// Walks the base class's next pointers, so Event must derive from CObjectEvent; a null head counts
// as 0.
template <class Event>
size_t CountList(const Event* head) {
  size_t n = 0;
  for (const CObjectEvent* e = head; e; e = e->next) ++n;
  return n;
}

int ClampData(int value) { return value < 0 ? 0 : value > 127 ? 127 : value; }

int32_t ClampToInt(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

}  // namespace

SongListAppender::SongListAppender(CSong& song, size_t stepBudget) : song_(song), budget_(stepBudget) {
  signatureCount_ = CountList(song.lists.signatureHead);
  for (int t = 0; t < kTrackCount; ++t) trackEventCount_[t] = CountList(song.lists.trackEventHead[t]);
}

SongListAppender::~SongListAppender() {
  if (signaturesAppended_) song_.RecomputeSignatureTicks();
}

// Charges one more than the steps, so even a call on an empty list costs something. With 10 left,
// 9 steps pass and leave 0, after which even 0 steps are refused. A refusal takes nothing from the
// budget, but the exhausted flag stays set.
bool SongListAppender::Spend(size_t steps) {
  if (steps + 1 > budget_) {
    exhausted_ = true;
    return false;
  }
  budget_ -= steps + 1;
  return true;
}

// Tempo points are found by tick through an index, so any order costs a logarithm: the
// first call does what the song's setter does first, clearing every selection, and from
// then on the one selected point is known.
void SongListAppender::IndexTempos() {
  tempoByTick_.clear();
  for (CObjectMetaEventTempo* e = song_.lists.tempoHead; e; e = static_cast<CObjectMetaEventTempo*>(e->next)) {
    e->selected = 0;
    tempoByTick_.emplace(e->tick, e);  // keeps the first of equal ticks, as the setter finds it
  }
  selectedTempo_ = nullptr;
  tempoIndexed_ = true;
}

bool SongListAppender::SetTempo(int tick, int bpm) {
  if (tick < 0) return false;
  if (!tempoIndexed_) IndexTempos();
  SongLists& lists = song_.lists;
  song_.SetModified();
  if (selectedTempo_) selectedTempo_->selected = 0;
  selectedTempo_ = nullptr;
  // One search gives both the match and the insertion place. With points at 0 and 960, tick 960
  // finds its own point and rewrites it, while tick 480 also finds 960 and goes in before it.
  const auto at = tempoByTick_.lower_bound(tick);
  CObjectMetaEventTempo* target = nullptr;
  if (at != tempoByTick_.end() && at->first == tick) {
    target = at->second;
    target->SetBpm(bpm);
  } else {
    target = new (std::nothrow) CObjectMetaEventTempo();
    if (!target) return false;
    target->tick = tick;
    target->SetBpm(bpm);
    // Before the first point with a greater tick, at the tail when there is none.
    ListInsertBefore(lists.tempoHead, lists.tempoTail, at == tempoByTick_.end() ? nullptr : at->second, target);
    tempoByTick_.emplace_hint(at, tick, target);
  }
  target->selected = 1;
  selectedTempo_ = target;
  song_.InvalidateTimeMap();
  return true;
}

bool SongListAppender::SetExactTempo(int tick, int32_t microsecondsPerQuarter) {
  // The 120 only gets a point found or created at the tick; the next line replaces it through
  // selectedTempo_, which is never null after a successful SetTempo.
  if (!SetTempo(tick, 120)) return false;
  selectedTempo_->SetMicrosecondsPerQuarter(microsecondsPerQuarter);
  return true;
}

bool SongListAppender::SetTimeSignature(int tick, const uint8_t bytes[4]) {
  SongLists& lists = song_.lists;
  CObjectMetaEventTimeSignature* tail = lists.signatureTail;
  const int q = song_.GetTicksPerQuarter();
  const bool accepted = (bytes != nullptr) && tick >= 0 && bytes[0] != 0 && bytes[1] <= kMaxDenominatorPower;
  if (accepted && tail && tail->data && q > 0 && tick >= tail->tick) {
    // The signature in effect at `tick` is the last one: the bar follows from it as the
    // song's bar arithmetic counts it.
    uint8_t shape[4] = {4, 2, 24, 8};
    tail->GetSignature(shape);
    // A stored numerator of 0 counts as 1, which keeps scaledBar above zero for the division
    // below.
    const int numerator = shape[0] != 0u ? shape[0] : 1;
    const int power = shape[1] > kMaxDenominatorPower ? kMaxDenominatorPower : shape[1];
    const int64_t scaledBar = int64_t(q) * 4 * numerator;  // a bar's length times 2^power
    // With 480 ticks per quarter and 3/4 from tick 0 in bar 0, scaledBar is 5760; tick 3000 gives
    // (3000 << 2) / 5760 = 2, so the new signature belongs to bar 2.
    const int64_t bar = tail->bar + ((int64_t(tick) - tail->tick) << power) / scaledBar;
    // Still inside the tail's own bar: its signature is rewritten in place, so the bar does not
    // get a second entry.
    if (bar == tail->bar) {
      song_.SetModified();
      tail->SetSignature(bytes[0], bytes[1], bytes[2], bytes[3]);
      song_.InvalidateTimeMap();
      return true;
    }
    if (bar <= INT32_MAX) {
      auto* created = new (std::nothrow) CObjectMetaEventTimeSignature();
      if (!created) return false;
      song_.SetModified();
      created->bar = static_cast<int32_t>(bar);
      created->SetSignature(bytes[0], bytes[1], bytes[2], bytes[3]);
      // The tick is moved back to the start of its bar: in the example above, tick 3000 becomes
      // (5760 * 2) >> 2 = 2880.
      created->tick = ClampToInt(tail->tick + ((scaledBar * (bar - tail->bar)) >> power));
      ListAppend(lists.signatureHead, lists.signatureTail, created);
      ++signatureCount_;
      signaturesAppended_ = true;
      song_.InvalidateTimeMap();
      return true;
    }
  }
  if (!Spend(4 * signatureCount_)) return false;  // the setter walks three times, the count once
  const bool done = song_.SetTimeSignature(tick, bytes);
  signatureCount_ = CountList(lists.signatureHead);
  return done;
}

bool SongListAppender::SetTrackController(int controller, int track, int tick, int value) {
  if (track < 0 || track >= kTrackCount) return song_.SetTrackController(controller, track, tick, value);
  SongLists& lists = song_.lists;
  CObjectEvent* tail = lists.trackEventTail[track];
  // Only a tick strictly after the tail may skip the setter; an equal or earlier tick, an empty
  // list or a controller outside 0–127 takes the budgeted way below.
  if (tail && tick > tail->tick && controller >= 0 && controller <= 127) {
    auto* created = new (std::nothrow) CObjectEventControlChange();
    if (!created) return false;
    song_.SetModified();
    created->tick = tick;
    created->controller = controller;
    created->value = ClampData(value);
    ListAppend(lists.trackEventHead[track], lists.trackEventTail[track], created);
    ++trackEventCount_[track];
    return true;
  }
  if (!Spend(3 * trackEventCount_[track])) return false;
  const bool done = song_.SetTrackController(controller, track, tick, value);
  trackEventCount_[track] = CountList(lists.trackEventHead[track]);
  return done;
}

bool SongListAppender::SetTrackProgram(int track, int tick, int program) {
  if (track < 0 || track >= kTrackCount) return song_.SetTrackProgram(track, tick, program);
  SongLists& lists = song_.lists;
  CObjectEvent* tail = lists.trackEventTail[track];
  if (tail && tick > tail->tick) {
    auto* created = new (std::nothrow) CObjectEventProgramChange();
    if (!created) return false;
    song_.SetModified();
    created->tick = tick;
    created->program = ClampData(program);
    song_.IndexControllerEvent(created, track);
    ListAppend(lists.trackEventHead[track], lists.trackEventTail[track], created);
    ++trackEventCount_[track];
    return true;
  }
  if (!Spend(3 * trackEventCount_[track])) return false;
  const bool done = song_.SetTrackProgram(track, tick, program);
  trackEventCount_[track] = CountList(lists.trackEventHead[track]);
  return done;
}
