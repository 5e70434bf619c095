#pragma once
#include <atomic>
#include <cstdint>

// Sounding notes of one track in four velocity bands (0: 1–39, 1: 40–79, 2: 80–104,
// 3: 105–127), 16 note numbers each, 0 = empty slot. Written by playback on its timer
// thread, read by the track column and the mixer.
struct NoteActivity {
  std::atomic<uint8_t> bands[4][16];
};

// What playback last sent for a track's volume and pan, and the mixer's requests to
// resend them. Written by the mixer and by playback.
struct ChannelOutputState {
  std::atomic<int32_t> lastVolume{100};
  std::atomic<int32_t> lastPan{63};
  std::atomic<int32_t> volumeChanged{0};
  std::atomic<int32_t> balanceChanged{0};
  // A reverb or chorus send the mixer turned, waiting to be sent; -1 when none is.
  std::atomic<int32_t> reverbSendPending{-1};
  std::atomic<int32_t> chorusSendPending{-1};
};
