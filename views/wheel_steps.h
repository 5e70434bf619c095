#pragma once
// The mouse wheel in the document windows: the wheel scrolls vertically, Shift+wheel (or a
// sideways wheel) horizontally, Ctrl+wheel zooms. A wheel notch is 120 eighths of a degree;
// smooth wheels and touchpads send parts of a notch (or only pixels), which are added up until
// a whole notch is reached, so a slow swipe scrolls as far as a quick one.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "views/scroll_steps.h"

// What one wheel event asks for, in steps: lines down/right (negative up/left) and zoom
// steps in (negative out).
struct WheelSteps {
  int vertical = 0;
  int horizontal = 0;
  int zoom = 0;
};

// Pixels of a touchpad that make one notch when the device sends no angle.
inline constexpr int kWheelPixelsPerNotch = 20;

class WheelStepCounter {
public:
  // The steps of event, with lines lines per notch (the desktop's wheel setting by default);
  // zoom takes one step per notch.
  WheelSteps Take(const QWheelEvent& event, int lines = 0) {
    return Take(event.angleDelta().x(), event.angleDelta().y(), event.pixelDelta().x(), event.pixelDelta().y(),
                event.modifiers(), lines);
  }
  // The same from the event's parts (what Take reads), for the views' own tests.
  WheelSteps Take(int angleX, int angleY, int pixelX, int pixelY, Qt::KeyboardModifiers modifiers, int lines) {
    if (lines <= 0) lines = std::max(1, QApplication::wheelScrollLines());
    // A device that gives no angle is measured in pixels.
    if (angleX == 0 && angleY == 0) {
      angleX = pixelX * kNotch / kWheelPixelsPerNotch;
      angleY = pixelY * kNotch / kWheelPixelsPerNotch;
    }
    WheelSteps steps;
    if (modifiers & Qt::ControlModifier) {
      steps.zoom = TakeNotches(zoom, angleY != 0 ? angleY : angleX);
      return steps;
    }
    // Some systems turn Shift+wheel into a sideways wheel themselves: either way it is horizontal.
    if (modifiers & Qt::ShiftModifier) {
      steps.horizontal = -lines * TakeNotches(horizontal, angleY != 0 ? angleY : angleX);
      return steps;
    }
    // Turning the wheel away (positive) shows what is above or to the left.
    steps.vertical = -lines * TakeNotches(vertical, angleY);
    steps.horizontal = -lines * TakeNotches(horizontal, angleX);
    return steps;
  }

private:
  static constexpr int kNotch = 120;

  // Whole notches out of the running sum; the rest stays for the next event. A change of
  // direction drops what was left of the other way.
  static int TakeNotches(int& sum, int delta) {
    if ((sum > 0 && delta < 0) || (sum < 0 && delta > 0)) sum = 0;
    sum += delta;
    const int notches = sum / kNotch;
    sum -= notches * kNotch;
    return notches;
  }

  int vertical = 0;  // eighths of a degree not yet used, per direction
  int horizontal = 0;
  int zoom = 0;
};

// Runs steps on a window: scroll(orientation, count) with a signed count of lines, zoom(count)
// with a signed count of zoom steps. Zero counts are not run.
template <typename Scroll, typename Zoom>
void ApplyWheelSteps(const WheelSteps& steps, Scroll scroll, Zoom zoom) {
  if (steps.vertical) scroll(Qt::Vertical, steps.vertical);
  if (steps.horizontal) scroll(Qt::Horizontal, steps.horizontal);
  if (steps.zoom) zoom(steps.zoom);
}

// The usual wheel handling of a window with Scroll(orientation, ScrollCode): each line is one
// line step of its bars, each zoom step one press of a zoom button (zoomStep(+1) in, (-1) out),
// so the wheel keeps the bars' clamps and the buttons' limits.
template <typename Window, typename ZoomStep>
void ScrollAndZoomByWheel(Window& window, WheelStepCounter& counter, QWheelEvent* event, ZoomStep zoomStep) {
  event->accept();
  const auto repeat = [](int count, auto step) {
    for (int i = 0; i < std::abs(count); ++i) step(count > 0 ? 1 : -1);
  };
  ApplyWheelSteps(
      counter.Take(*event),
      [&window, repeat](Qt::Orientation orientation, int count) {
        repeat(count, [&window, orientation](int sign) {
          window.Scroll(orientation, sign > 0 ? ScrollCode::LineForward : ScrollCode::LineBack);
        });
      },
      [zoomStep, repeat](int count) { repeat(count, zoomStep); });
}

// For a Qt scroll area (a list): its own wheel scrolls vertically and follows touchpads; this
// makes Shift+wheel scroll it sideways (Qt would page it vertically) and leaves Ctrl+wheel
// without effect (it has nothing to zoom). Installed on the area's viewport, owned by it.
class ListWheel final : public QObject {
public:
  static void Install(QAbstractScrollArea* area) { area->viewport()->installEventFilter(new ListWheel(area)); }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) return true;
    if (!(wheel->modifiers() & Qt::ShiftModifier)) return false;
    const WheelSteps steps = counter.Take(*wheel);
    QScrollBar* bar = area->horizontalScrollBar();
    bar->setValue(bar->value() + steps.horizontal * bar->singleStep());
    return true;
  }

private:
  explicit ListWheel(QAbstractScrollArea* owner) : QObject(owner->viewport()), area(owner) {}
  QAbstractScrollArea* area;
  WheelStepCounter counter;
};
