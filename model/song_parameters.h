#pragma once
#include <cstdint>

constexpr int kTrackCount = 16;

// The song's parameters: 66 words stored verbatim in the native file, in this order.
struct SongParameters {
  int32_t ticksPerQuarter;     // tick resolution
  int32_t zoom;                // arrangement pixels per quarter note, 1–25
  int32_t trackHeight;         // arrangement row height, 20–100
  int32_t scrollX;             // arrangement scroll, ≤ 0
  int32_t scrollY;             // arrangement and track column scroll, ≤ 0
  int32_t noteGrid;            // matrix grid = whole note / 2^noteGrid, 0–6
  int32_t locatorStart;        // left locator, ticks
  int32_t locatorEnd;          // right locator, ticks
  int32_t startPosition;       // first position field of the command block
  int32_t songEnd;             // playback stops here, ticks
  int32_t trackCount;          // always 16
  int32_t selectedTrack;       // −1 = none
  int32_t trackVolume[16];     // mixer volume, 0–127 (100 = unchanged)
  int32_t trackBalance[16];    // mixer balance, 0–127 (63 = centre)
  int32_t trackBalanceOn[16];  // 1: the mixer balance replaces the song's pan events
  int32_t transportOption;     // loop switch of the command block
  int32_t metronomeOn;         // playback clicks while 1
  int32_t gridVisible;
  int32_t whiteBackground;
  int32_t childrenMaximized;  // new child windows open maximised
  int32_t includeInfo;        // export the information texts
};
static_assert(sizeof(SongParameters) == 66 * sizeof(int32_t), "the parameter block is 66 words");

// Metronome click settings, 8 words stored after the parameters, in this order.
struct MetronomeSettings {
  int32_t barClickOn;
  int32_t beatClickOn;
  int32_t barNote;
  int32_t beatNote;
  int32_t barChannel;   // 0–15
  int32_t beatChannel;  // 0–15
  int32_t barVelocity;
  int32_t beatVelocity;
};
static_assert(sizeof(MetronomeSettings) == 8 * sizeof(int32_t), "the metronome block is 8 words");
