/*
 * Compares two events by their stored fields, estimates the memory an event takes and frees a
 * linked list of events. Comparing and measuring both branch on the status to pick the concrete
 * type, and a status outside the channel and SysEx kinds is handled as a meta event. Links between
 * events play no part in equality, so events from different lists can match.
 */
#include "model/event_compare.h"

#include <cstring>

#include "model/events.h"

namespace {
// The cast is unchecked: the status, and for meta subtypes the meta type, must have been tested
// first.
template <class Event>
const Event& As(const CObjectEvent& e) {
  return static_cast<const Event&>(e);
}
}  // namespace

bool SameEventFields(const CObjectEvent& a, const CObjectEvent& b, SelectionMarks marks) {
  const bool selection = marks == SelectionMarks::kCompared;
  // Equal statuses let each case below cast both events to the same type.
  if (a.GetStatus() != b.GetStatus() || a.tick != b.tick) return false;
  switch (a.GetStatus()) {
    case kStatusNote: {
      const auto& x = As<CObjectEventNote>(a);
      const auto& y = As<CObjectEventNote>(b);
      return x.note == y.note && x.velocity == y.velocity && x.endTick == y.endTick && x.open == y.open &&
             x.releaseVelocity == y.releaseVelocity && (!selection || x.selected == y.selected);
    }
    case kStatusKeyPressure: {
      const auto& x = As<CObjectEventKeyAfterTouch>(a);
      const auto& y = As<CObjectEventKeyAfterTouch>(b);
      return x.note == y.note && x.pressure == y.pressure && x.mark == y.mark;
    }
    case kStatusControlChange: {
      const auto& x = As<CObjectEventControlChange>(a);
      const auto& y = As<CObjectEventControlChange>(b);
      return x.controller == y.controller && x.value == y.value && x.mark == y.mark;
    }
    case kStatusProgramChange: {
      const auto& x = As<CObjectEventProgramChange>(a);
      const auto& y = As<CObjectEventProgramChange>(b);
      return x.program == y.program && x.mark == y.mark;
    }
    case kStatusChannelPressure: {
      const auto& x = As<CObjectEventChannelPressure>(a);
      const auto& y = As<CObjectEventChannelPressure>(b);
      return x.pressure == y.pressure && x.mark == y.mark;
    }
    case kStatusPitchBend: {
      const auto& x = As<CObjectEventPitchBend>(a);
      const auto& y = As<CObjectEventPitchBend>(b);
      return x.lsb == y.lsb && x.msb == y.msb && x.mark == y.mark;
    }
    case kStatusSysEx: {
      const auto& x = As<CObjectEventSysEx>(a);
      const auto& y = As<CObjectEventSysEx>(b);
      // The lengths are known to be equal before memcmp runs, so one length bounds both buffers;
      // with no bytes, data is not read.
      return x.kind == y.kind && x.track == y.track && x.length == y.length &&
             (x.length <= 0 || std::memcmp(x.data, y.data, static_cast<size_t>(x.length)) == 0);
    }
    default: break;
  }
  const auto& x = As<CObjectMetaEvent>(a);
  const auto& y = As<CObjectMetaEvent>(b);
  if (x.GetMetaType() != y.GetMetaType() || x.length != y.length) return false;
  // The bar is a field outside the data bytes, so it needs its own test; equal bars still go on to
  // the byte comparison.
  if (x.GetMetaType() == kMetaTimeSignature &&
      As<CObjectMetaEventTimeSignature>(a).bar != As<CObjectMetaEventTimeSignature>(b).bar) {
    return false;
  }
  if (x.GetMetaType() == kMetaTempo) {
    const auto& t = As<CObjectMetaEventTempo>(a);
    const auto& u = As<CObjectMetaEventTempo>(b);
    // Tempo points are decided here by their values, without looking at their data bytes.
    return t.bpm == u.bpm && t.ExactMicroseconds() == u.ExactMicroseconds() && (!selection || t.selected == u.selected);
  }
  // Once this passes, both pointers are null or neither is, so testing x.data alone covers both.
  if ((x.data == nullptr) != (y.data == nullptr)) return false;
  return x.data == nullptr || x.length <= 0 || std::memcmp(x.data, y.data, static_cast<size_t>(x.length)) == 0;
}

size_t EventBytes(const CObjectEvent& event) {
  switch (event.GetStatus()) {
    case kStatusNote: return sizeof(CObjectEventNote);
    case kStatusKeyPressure: return sizeof(CObjectEventKeyAfterTouch);
    case kStatusControlChange: return sizeof(CObjectEventControlChange);
    case kStatusProgramChange: return sizeof(CObjectEventProgramChange);
    case kStatusChannelPressure: return sizeof(CObjectEventChannelPressure);
    case kStatusPitchBend: return sizeof(CObjectEventPitchBend);
    case kStatusSysEx: {
      const auto& x = static_cast<const CObjectEventSysEx&>(event);
      return sizeof x + (x.length > 0 ? static_cast<size_t>(x.length) : 0);
    }
    default: break;
  }
  const auto& meta = static_cast<const CObjectMetaEvent&>(event);
  // Each meta event is counted at the size of the tempo type, whatever its own type, plus its data
  // bytes.
  return sizeof(CObjectMetaEventTempo) + (meta.length > 0 ? static_cast<size_t>(meta.length) : 0);
}

void FreeEventList(CObjectEvent* first) {
  while (first != nullptr) {
    // The link must be read before the delete, which ends the event's life.
    CObjectEvent* following = first->next;
    delete first;
    first = following;
  }
}
