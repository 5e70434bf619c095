#pragma once
// The view state of the tempo editor, shared by the window, its ruler and its tempo box, and the
// mapping between the song's ticks and the box's columns.
#include <QRect>
#include <cstdint>
#include <functional>

class CSong;

struct TempoView {
  static constexpr int kBaseline = 300;       // tempo 0 is drawn at offsetY + 300
  static constexpr int kContentHeight = 330;  // pixels the box scrolls over vertically
  static constexpr int kBarWidth = 10;        // a tempo's bar, in columns
  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 40;

  int32_t offsetX = 0;             // tick 0 is drawn at offsetX + 10; 0 or negative
  int32_t offsetY = 0;             // the baseline is drawn at offsetY + 300; 0 or negative
  int32_t pixelsPerQuarter = 10;   // the zoom, 1..40
  int32_t closing = 0;             // set when the window has been asked to close
  QRect cursorStrip;               // where the tempo box last drew the play cursor
  int32_t lastX = 0;               // pointer at the last press or drag step in the tempo box
  int32_t lastY = 0;
  int childId = 0;                 // multiple-document number, kept when the close is requested

  int Baseline() const { return offsetY + kBaseline; }
  // Column of tick: offsetX + tick * zoom / ppq + 10 (product first, truncated).
  int TickToX(int tick, int ticksPerQuarter) const;
  // Tick under column x; a column left of tick 0 counts as tick 0.
  int XToTick(int x, int ticksPerQuarter) const;
  // Ticks covered by a tempo's bar: ppq * 10 / zoom.
  int BarTicks(int ticksPerQuarter) const;
};

// Walks the beats drawn left of rightEdge, from tick 0: visit(x, barStart, barNumber) for each,
// bars numbered from 1, signatures looked up at each bar start. Columns left of 0 are visited too
// (the caller skips them), so the bar count stays right when scrolled.
void WalkTempoBeats(const CSong& song, const TempoView& view, int rightEdge,
                    const std::function<void(int x, bool barStart, int bar)>& visit);
