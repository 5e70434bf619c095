#pragma once
// The song's markers: its marker meta events (kind 6) among the information texts, where a
// file's markers are kept and from where the song file and the export write them. Listed by
// tick; named by Windows-1252 bytes. Every edit marks the song modified; callers bracket each
// in one undo step.
#include <string>
#include <vector>

class CObjectMetaEventText;
class CSong;

struct MarkerEntry {
  CObjectMetaEventText* event = nullptr;
  int tick = 0;
  std::string name;  // Windows-1252
};

// The markers by tick (equal ticks in list order).
std::vector<MarkerEntry> ListMarkers(const CSong& song);
// A marker at tick (0 or more). Null when refused.
CObjectMetaEventText* AddMarker(CSong& song, int tick, const std::string& name);
// The marker's new name, or its new tick (0 or more). 0 when the event is not one of the
// song's markers, or nothing changes.
bool RenameMarker(CSong& song, CObjectMetaEventText* marker, const std::string& name);
bool MoveMarker(CSong& song, CObjectMetaEventText* marker, int tick);
bool RemoveMarker(CSong& song, CObjectMetaEventText* marker);
// The tick of the nearest marker before or after tick; -1 when there is none.
int PreviousMarkerTick(const CSong& song, int tick);
int NextMarkerTick(const CSong& song, int tick);
