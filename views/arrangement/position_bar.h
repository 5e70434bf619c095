#pragma once
// The arrangement's position bar (child 199, 25 pixels high): bar numbers over the editor box,
// the locator band (dragged with the mouse) and, below it, a click that moves the play position.
// It keeps no record of its own: zoom, scroll and locators are the song's. The arrangement
// repaints it with update() after zooming and scrolling.
#include <QFrame>
#include <cstdint>
#include <functional>

#include "ui/window_context.h"

class CSong;
class CMidiEngine;

// One mark of the bar walk shared by the rulers and the arrangement's grid: a bar start or a beat.
struct BarMark {
  int x;          // client x
  int bar;        // 1-based number of the bar the mark belongs to
  bool barStart;  // false: a beat inside the bar
};

// Walks the song from tick 0 in sixteenth-note steps, as the rulers and the grid draw it:
// tick 0 lies at x = origin + 10 and a quarter note is zoom pixels wide. Calls visit for every bar
// start and beat with 0 <= x < right, and for some marks left of the client (x < 0: callers skip
// them): runs of whole bars of one signature left of the client are stepped over at once, their
// bars still counted, so a view far into a long song costs what one at its start does.
void WalkBars(const CSong& song, int origin, int zoom, int right,
              const std::function<void(const BarMark&)>& visit);

// x of tick in a time view: origin + zoom * tick / ticksPerQuarter + 10, with the product in 64
// bits and the result kept within +-2^30 so that far ticks still draw as off-screen positions.
int ClampedX(int origin, int zoom, int32_t tick, int ticksPerQuarter);

class ArrangementPositionBar : public QFrame {
  Q_OBJECT
public:
  static constexpr int kChildId = 199;
  static constexpr int kHeight = 25;
  static constexpr int kBandBottom = 14;  // the band is y 0..13; below it a click sets the position

  // The bar of context's song and engine; the band's cursor comes from its handles.
  ArrangementPositionBar(QWidget* parent, const WindowContext& context);

  // x of a tick in client coordinates: scrollX + zoom * tick / ticksPerQuarter + 10.
  int TickToX(int32_t tick) const;
  QPoint ClientOrigin() const { return contentsRect().topLeft(); }

  // The drag in progress, process-wide (0 or 1 each).
  static int bandDrag;
  static int endLocatorDrag;

signals:
  // Focus notices for the parent: code 1 on gaining the keyboard focus, 2 on losing it.
  void FocusNotice(int childId, int code);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  CSong& song;
  CMidiEngine& engine;
  const ShellHandles& handles;
};
