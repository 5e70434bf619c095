#pragma once
#include <cstdint>
#include <vector>

#include "model/midi_status.h"

// Which notes a port has started and not yet ended, so that a reset can end each one with its
// own note-off. Not thread-safe: the owning port calls it under its own lock.
class SoundingNotes {
public:
  // Follows one outgoing message: a note-on with velocity > 0 counts the key up, a note-off or a
  // note-on with velocity 0 counts it down.
  void Track(uint32_t message) {
    uint32_t status = message & 0xF0;
    uint32_t channel = message & 0x0F;
    uint32_t key = (message >> 8) & 0x7F;
    uint32_t velocity = (message >> 16) & 0x7F;
    uint8_t& n = count[channel][key];
    if (status == kStatusNote && velocity > 0) {
      if (n < 255) ++n;
    } else if ((status == kStatusNoteOff || status == kStatusNote) && n > 0) {
      --n;
    }
  }
  // 1 while the key has a note started and not ended on the channel.
  bool IsSounding(uint32_t channel, uint32_t key) const { return count[channel & 0x0F][key & 0x7F] > 0; }
  // One note-off per sounding note (as many as were started), and forgets them all.
  std::vector<uint32_t> TakeNoteOffs() {
    std::vector<uint32_t> offs;
    for (uint32_t c = 0; c < 16; ++c)
      for (uint32_t k = 0; k < 128; ++k) {
        for (uint8_t i = 0; i < count[c][k]; ++i) offs.push_back(kStatusNoteOff | c | (k << 8));
        count[c][k] = 0;
      }
    return offs;
  }
  // The same without allocating, for a real-time thread: each(note-off) per sounding note.
  template <class Each>
  void EndAll(Each&& each) {
    for (uint32_t c = 0; c < 16; ++c)
      for (uint32_t k = 0; k < 128; ++k) {
        for (uint8_t i = 0; i < count[c][k]; ++i) each(kStatusNoteOff | c | (k << 8));
        count[c][k] = 0;
      }
  }
  template <class Each>
  static void EachChannelSilence(Each&& each) {
    for (uint32_t c = 0; c < 16; ++c) {
      each(kStatusControlChange | c | (64u << 8));
      each(kStatusControlChange | c | (120u << 8));
      each(kStatusControlChange | c | (123u << 8));
    }
  }
  // The messages a reset ends with on every channel: sustain off, all sound off, all notes off.
  static std::vector<uint32_t> ChannelSilence() {
    std::vector<uint32_t> out;
    for (uint32_t c = 0; c < 16; ++c) {
      out.push_back(kStatusControlChange | c | (64u << 8));
      out.push_back(kStatusControlChange | c | (120u << 8));
      out.push_back(kStatusControlChange | c | (123u << 8));
    }
    return out;
  }

private:
  uint8_t count[16][128] = {};
};
