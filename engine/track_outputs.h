#pragma once
// The outputs tracks play through beside the engine's own (the one of the devices dialog). A
// track names a port; while it names none, or the engine's own output, or a port that is not
// there, it plays through the engine's own output. Tracks naming the same port share it, and
// each port is open only while a track names it. Guarded by the engine's output mutex.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/midi_port.h"

struct TrackOutputSet {
  struct Port {
    std::string name;
    std::unique_ptr<MidiOutPort> port;
    bool lostSeen = false;  // its loss was counted once
  };

  // The port to use for track t: its own, else `fallback` (the engine's own output, maybe null).
  MidiOutPort* ForTrack(int track, MidiOutPort* fallback) const {
    const int index = track >= 0 && track < 16 ? route[static_cast<size_t>(track)] : -1;
    return index >= 0 ? open[static_cast<size_t>(index)].port.get() : fallback;
  }
  // Calls f on the engine's own output, if any, then on every port of the set.
  template <class F>
  void ForEach(MidiOutPort* own, F&& f) const {
    if (own) f(*own);
    for (const Port& p : open)
      if (p.port) f(*p.port);
  }

  std::array<std::string, 16> chosen;  // per track, "" for the engine's own output
  std::array<int, 16> route = [] {     // per track, the index in `open`, or -1
    std::array<int, 16> all{};
    all.fill(-1);
    return all;
  }();
  std::array<bool, 16> missing{};  // the chosen port is not open: not listed, or lost
  std::vector<Port> open;
};
