#include "model/marker_list.h"

#include <algorithm>

#include "model/intrusive_list.h"
#include "model/song.h"

namespace {

CObjectMetaEventText* Next(CObjectEvent* e) { return static_cast<CObjectMetaEventText*>(e->next); }

bool IsMarkerOf(const CSong& song, const CObjectMetaEventText* marker) {
  if (marker == nullptr) return false;
  for (const CObjectEvent* e = song.lists.infoTextHead; e != nullptr; e = e->next)
    if (e == marker) return marker->kind == kMetaMarker;
  return false;
}

std::string NameOf(const CObjectMetaEventText& marker) {
  if (marker.data == nullptr || marker.length <= 0) return {};
  return std::string(reinterpret_cast<const char*>(marker.data), static_cast<size_t>(marker.length));
}

}  // namespace

std::vector<MarkerEntry> ListMarkers(const CSong& song) {
  std::vector<MarkerEntry> markers;
  for (CObjectMetaEventText* e = song.lists.infoTextHead; e != nullptr; e = Next(e)) {
    if (e->kind == kMetaMarker) markers.push_back({e, e->tick, NameOf(*e)});
  }
  std::stable_sort(markers.begin(), markers.end(),
                   [](const MarkerEntry& a, const MarkerEntry& b) { return a.tick < b.tick; });
  return markers;
}

CObjectMetaEventText* AddMarker(CSong& song, int tick, const std::string& name) {
  if (tick < 0) return nullptr;
  if (!song.AddKeptMetaEvent(kMetaMarker, tick, reinterpret_cast<const uint8_t*>(name.data()),
                             static_cast<int>(name.size())))
    return nullptr;
  song.SetModified();
  return song.lists.infoTextTail;
}

bool RenameMarker(CSong& song, CObjectMetaEventText* marker, const std::string& name) {
  if (!IsMarkerOf(song, marker) || NameOf(*marker) == name) return false;
  marker->SetBytes(reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(name.size()));
  song.SetModified();
  return true;
}

bool MoveMarker(CSong& song, CObjectMetaEventText* marker, int tick) {
  if (!IsMarkerOf(song, marker) || tick < 0 || marker->tick == tick) return false;
  marker->tick = tick;
  song.SetModified();
  return true;
}

bool RemoveMarker(CSong& song, CObjectMetaEventText* marker) {
  if (!IsMarkerOf(song, marker)) return false;
  ListUnlink(song.lists.infoTextHead, song.lists.infoTextTail, marker);
  delete marker;
  song.SetModified();
  return true;
}

int PreviousMarkerTick(const CSong& song, int tick) {
  int found = -1;
  for (const MarkerEntry& m : ListMarkers(song))
    if (m.tick < tick) found = m.tick;
  return found;
}

int NextMarkerTick(const CSong& song, int tick) {
  for (const MarkerEntry& m : ListMarkers(song))
    if (m.tick > tick) return m.tick;
  return -1;
}
