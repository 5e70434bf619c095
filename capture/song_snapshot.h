#pragma once
// A song as a render on another thread takes it: the bytes of its song file and its mixer, so
// the interface goes on editing the song meanwhile. Rendered, a snapshot gives the very bytes a
// render of the song itself gives (and so the command-line render of the saved song).
#include <cstdint>
#include <vector>

#include "capture/offline_render.h"

class CSong;

struct SongSnapshot {
  std::vector<uint8_t> bytes;
  int mixer[16][3] = {};  // volume, balance, balance on
};

// 1 on success.
bool TakeSongSnapshot(const CSong& song, SongSnapshot& snapshot);

// Loads the snapshot into a song of its own and renders it as RenderSongToFile does.
RenderResult RenderSongSnapshotToFile(const SongSnapshot& snapshot, const std::string& path,
                                      const OfflineRenderOptions& options, const RenderProgress& progress = {},
                                      RenderReport* report = nullptr);
