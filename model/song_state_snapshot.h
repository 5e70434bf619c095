#pragma once
#include <cstddef>
#include <cstdint>

#include "model/song_parameters.h"

class CObjectEvent;
class CSong;

// The song-wide part of what a user edits, apart from the sequences: locators, song end,
// mixer, mute, metronome, and the tempo, signature, information-text and track-event lists.
// View state (zoom, scroll, grid, lane height, selected track) and transport switches are not
// part of it. The snapshot owns copies of the lists; swapping relinks them, it never copies.
class SongStateSnapshot {
public:
  SongStateSnapshot() = default;
  ~SongStateSnapshot();
  SongStateSnapshot(const SongStateSnapshot&) = delete;
  SongStateSnapshot& operator=(const SongStateSnapshot&) = delete;

  // Copies the song's state. 0 (and empty) when an allocation failed.
  bool CopyFrom(const CSong& song);
  // 1 when the song holds the same state, tempo selection aside.
  bool SameAs(const CSong& song) const;
  // Exchanges this state with the song's; the mixer's resend requests are raised for every
  // track whose volume or balance changed.
  void SwapWith(CSong& song);
  size_t Bytes() const { return bytes_; }

private:
  struct Words {
    int32_t ticksPerQuarter;
    int32_t locatorStart;
    int32_t locatorEnd;
    int32_t songEnd;
    int32_t metronomeOn;
    int32_t includeInfo;
    int32_t trackVolume[kTrackCount];
    int32_t trackBalance[kTrackCount];
    int32_t trackBalanceOn[kTrackCount];
    int32_t trackMute[kTrackCount];
    int32_t trackChannel[kTrackCount];
    MetronomeSettings metronome;
  };
  struct Lists {
    CObjectEvent* tempoHead;
    CObjectEvent* tempoTail;
    CObjectEvent* signatureHead;
    CObjectEvent* signatureTail;
    CObjectEvent* infoTextHead;
    CObjectEvent* infoTextTail;
    CObjectEvent* sysExHead;
    CObjectEvent* sysExTail;
    CObjectEvent* trackEventHead[kTrackCount];
    CObjectEvent* trackEventTail[kTrackCount];
  };
  static Words ReadWords(const CSong& song);
  static void WriteWords(CSong& song, const Words& words);
  void Free();

  Words words_{};
  Lists lists_{};
  size_t bytes_ = 0;
};
