/*
 * Reads and turns a track's reverb or chorus send. ChangeTrackSend takes the old value from
 * GetTrackSend, writes the new one through CSong::SetTrackController and then posts it in the
 * channel's pending slot.
 */
#include "model/track_sends.h"

#include <algorithm>
#include <climits>

#include "model/song.h"

namespace {

bool IsSend(int controller) { return controller == kReverbSendController || controller == kChorusSendController; }

std::atomic<int32_t>* PendingOf(ChannelOutputState& state, int controller) {
  return controller == kReverbSendController ? &state.reverbSendPending : &state.chorusSendPending;
}

}  // namespace

int GetTrackSend(const CSong& song, int track, int controller) {
  if (track < 0 || track >= kTrackCount || !IsSend(controller)) return -1;
  // Stopping at the first tick above 0 relies on the list being in tick order.
  for (const CObjectEvent* e = song.lists.trackEventHead[track]; e != nullptr && e->tick <= 0; e = e->next) {
    if (e->GetStatus() != kStatusControlChange || e->tick != 0) continue;
    const auto* change = static_cast<const CObjectEventControlChange*>(e);
    if ((change->controller & 0xFF) == controller) return change->value & 0x7F;
  }
  return -1;
}

bool ChangeTrackSend(CSong& song, int track, int controller, int delta) {
  if (track < 0 || track >= kTrackCount || !IsSend(controller)) return false;
  // A missing event reads as -1 and counts as 0 here, so a delta of 5 gives 5 and not 4.
  const int from = std::max(0, GetTrackSend(song, track, controller));
  const long long wanted = static_cast<long long>(from) + delta;
  const int value = static_cast<int>(std::clamp<long long>(wanted, 0, 127));
  if (!song.SetTrackController(controller, track, 0, value)) return false;
  // Posted only once the song holds the value, so a refused change is not announced.
  PendingOf(song.channelOutput[track], controller)->store(value);
  return true;
}
