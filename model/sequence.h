#pragma once
#include <cstdint>

class CObjectEvent;

// Longest sequence name in bytes, without the terminating zero.
constexpr int kMaxSequenceNameLength = 255;

// The part of a sequence that the native file stores, in its byte layout (276 bytes).
// `AddSequence` takes one; a `CSequence` starts with one.
struct SequenceHeader {
  int32_t track = 0;      // 0–15
  int32_t startTick = 0;  // first tick
  int32_t endTick = 0;    // tick at which it ends, > startTick
  int32_t selected = 0;   // selected in the arrangement
  int32_t takeFlag = 0;   // target of the recording pass in progress
  char name[256] = {};    // zero-terminated Windows-1252, at most 255 characters
};
static_assert(sizeof(SequenceHeader) == 276, "the stored sequence header is 276 bytes");

// A named block of channel events on one track. Event ticks are absolute song ticks;
// the event list keeps insertion order and is never sorted here.
class CSequence : public SequenceHeader {
public:
  CSequence() = default;
  CSequence(const CSequence&) = delete;
  CSequence& operator=(const CSequence&) = delete;

  CSequence* prev = nullptr;  // links of the song's sequence list
  CSequence* next = nullptr;
  int32_t matrixWindowId = 0;  // open matrix editor child window, 0 when none
  int32_t listWindowId = 0;    // open event list child window, 0 when none
  // 1 when an imported file gave it a chunk of its own beside another of its track (several named
  // tracks on one channel): exported again as a chunk of its own.
  int32_t ownChunk = 0;
  CObjectEvent* firstEvent = nullptr;
  CObjectEvent* lastEvent = nullptr;
};

// Per-track table entry; the track index is the position in the song's table.
struct TrackInfo {
  int32_t channel = 0;  // MIDI channel; the track index in every song made here
  int32_t mute = 0;     // 1 when muted
};
static_assert(sizeof(TrackInfo) == 8, "a track record is two words");

// One entry of the song-wide index of control and program changes.
struct ControllerIndexEntry {
  int32_t tick = 0;
  uint8_t track = 0;
  uint8_t status = 0;  // 0xB0 or 0xC0
  uint8_t data1 = 0;   // controller or program number
  uint8_t data2 = 0;   // controller value when indexed; 0 for program changes
  ControllerIndexEntry* prev = nullptr;
  ControllerIndexEntry* next = nullptr;
};
