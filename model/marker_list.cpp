#include "model/marker_list.h"

#include <algorithm>

#include "model/intrusive_list.h"
#include "model/song.h"

namespace {

CObjectMetaEventText* Next(CObjectEvent* e) { return static_cast<CObjectMetaEventText*>(e->next); }

int IsMarkerOf(const CSong& song, const CObjectMetaEventText* marker) {
  if (marker == nullptr) return 0;
  for (const CObjectEvent* e = song.lists.infoTextHead; e != nullptr; e = e->next)
    if (e == marker) return marker->kind == kMetaMarker ? 1 : 0;
  return 0;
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
  std::stable_sort(markers.begin(), markers.end(), [](const MarkerEntry& a, const MarkerEntry& b) { return a.tick < b.tick; });
  return markers;
}

CObjectMetaEventText* AddMarker(CSong& song, int tick, const std::string& name) {
  if (tick < 0) return nullptr;
  if (!song.AddKeptMetaEvent(kMetaMarker, tick, reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(name.size())))
    return nullptr;
  song.SetModified();
  return song.lists.infoTextTail;
}

int RenameMarker(CSong& song, CObjectMetaEventText* marker, const std::string& name) {
  if (!IsMarkerOf(song, marker) || NameOf(*marker) == name) return 0;
  marker->SetBytes(reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(name.size()));
  song.SetModified();
  return 1;
}

int MoveMarker(CSong& song, CObjectMetaEventText* marker, int tick) {
  if (!IsMarkerOf(song, marker) || tick < 0 || marker->tick == tick) return 0;
  marker->tick = tick;
  song.SetModified();
  return 1;
}

int RemoveMarker(CSong& song, CObjectMetaEventText* marker) {
  if (!IsMarkerOf(song, marker)) return 0;
  ListUnlink(song.lists.infoTextHead, song.lists.infoTextTail, marker);
  delete marker;
  song.SetModified();
  return 1;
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
