#include "capture/song_snapshot.h"

#include "files/qrl_file.h"
#include "model/settings.h"
#include "model/song.h"

bool TakeSongSnapshot(const CSong& song, SongSnapshot& snapshot) {
  if (!SaveSongBytes(song, snapshot.bytes)) return false;
  for (int t = 0; t < 16; ++t) {
    snapshot.mixer[t][0] = song.GetTrackVolume(t);
    snapshot.mixer[t][1] = song.GetTrackBalance(t);
    snapshot.mixer[t][2] = song.GetTrackBalanceOn(t);
  }
  return true;
}

RenderResult RenderSongSnapshotToFile(const SongSnapshot& snapshot, const std::string& path,
                                      const OfflineRenderOptions& options, const RenderProgress& progress,
                                      RenderReport* report) {
  Settings settings;
  SetDefaultSettings(settings);
  CSong copy(&settings);
  copy.Reset();
  if (!LoadSongBytes(copy, snapshot.bytes.data(), snapshot.bytes.size(), nullptr)) return RenderResult::kWriteFailed;
  for (int t = 0; t < 16; ++t) {
    if (copy.GetTrackVolume(t) != snapshot.mixer[t][0])
      copy.ChangeTrackVolume(t, snapshot.mixer[t][0] - copy.GetTrackVolume(t));
    if (copy.GetTrackBalance(t) != snapshot.mixer[t][1])
      copy.ChangeTrackBalance(t, snapshot.mixer[t][1] - copy.GetTrackBalance(t));
    if (copy.GetTrackBalanceOn(t) != snapshot.mixer[t][2]) copy.ToggleTrackBalanceOn(t);
    // Setting the mixer marks it moved, which playback answers with a volume and a pan sent at
    // once: they would land after the song's own settings at its first tick and override them.
    // The render applies the mixer to the song's events as they play, as live playback does.
    ChannelOutputState* state = copy.GetChannelOutput(t);
    state->volumeChanged = 0;
    state->balanceChanged = 0;
  }
  return RenderSongToFile(copy, path, options, progress, report);
}
