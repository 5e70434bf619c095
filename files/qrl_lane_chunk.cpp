/*
 * Stores the list of shown controller lanes as pairs of words, kind then controller.
 */
#include "files/qrl_lane_chunk.h"

#include "model/song.h"

bool SaveLaneChunk(const CSong& song, QrlChunkOut& out) {
  if (song.controllerLanes.empty()) return true;
  out.Word(static_cast<int32_t>(song.controllerLanes.size()));
  for (const LaneChoice& lane : song.controllerLanes) {
    out.Word(static_cast<int32_t>(lane.kind));
    // The other kinds still write a number, since the loader range-checks it for each lane.
    out.Word(lane.kind == LaneKind::Controller ? lane.controller : 0);
  }
  return true;
}

bool LoadLaneChunk(CSong& song, ByteReader& in) {
  int32_t count = 0;
  if (!ReadChunkCount(in, 8, &count)) return false;
  std::vector<LaneChoice> lanes;
  for (int32_t i = 0; i < count; ++i) {
    int32_t kind = 0, controller = 0;
    if (!in.ReadLe32(&kind) || !in.ReadLe32(&controller)) return false;
    const LaneChoice lane{static_cast<LaneKind>(kind), controller};
    if (!IsValidLane(lane) || controller < 0 || controller > 127) return false;
    lanes.push_back(lane);
  }
  // Replaced after the last record has passed, so a damaged chunk leaves the song's lanes as they
  // were.
  song.controllerLanes = std::move(lanes);
  return true;
}
