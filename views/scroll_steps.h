#pragma once
// Scroll-bar steps shared by the document windows: what a bar asks for, the position it asks
// for, how a window's bar is made and how its range is set. What is scrolled, the content
// sizes, the line steps and the clamp stay with each window.
#include <QAbstractSlider>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>
#include <algorithm>

// What a scroll bar asks for, whichever way the user moved it.
enum class ScrollCode { LineBack, LineForward, PageBack, PageForward, Track, Other };

// The code of a QAbstractSlider action; actions without a step of their own are Other.
inline ScrollCode ScrollCodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return ScrollCode::LineBack;
    case QAbstractSlider::SliderSingleStepAdd: return ScrollCode::LineForward;
    case QAbstractSlider::SliderPageStepSub: return ScrollCode::PageBack;
    case QAbstractSlider::SliderPageStepAdd: return ScrollCode::PageForward;
    case QAbstractSlider::SliderMove: return ScrollCode::Track;
    default: return ScrollCode::Other;
  }
}

// The position code asks for from the bar's value, by line or by the bar's page, or where its
// thumb is dragged. Unclamped: the window knows how far its content goes.
inline int SteppedPosition(const QScrollBar& bar, ScrollCode code, int line) {
  const int p = bar.value();
  const int page = bar.pageStep();
  switch (code) {
    case ScrollCode::LineBack: return p - line;
    case ScrollCode::LineForward: return p + line;
    case ScrollCode::PageBack: return p - page;
    case ScrollCode::PageForward: return p + page;
    case ScrollCode::Track: return bar.sliderPosition();
    case ScrollCode::Other: break;
  }
  return p;
}

// A window's scroll bar: objectName "ScrollBar", never the keyboard focus, line as its single
// step, and every user action handed to onScroll as a code. childId 0 sets no "childId".
template <typename OnScroll>
QScrollBar* MakeScrollBar(QWidget* window, Qt::Orientation orientation, int line, int childId, OnScroll onScroll) {
  auto* bar = new QScrollBar(orientation, window);
  bar->setObjectName(QStringLiteral("ScrollBar"));
  if (childId != 0) bar->setProperty("childId", childId);
  bar->setFocusPolicy(Qt::NoFocus);
  bar->setSingleStep(line);
  QObject::connect(bar, &QAbstractSlider::actionTriggered, window,
                   [onScroll](int action) { onScroll(ScrollCodeOf(action)); });
  return bar;
}

// Win32-style bar setting: range 0..content-1 with a page; the bar stays shown, disabled when
// everything fits. Qt's maximum is the last page position. No signal: nothing is scrolled.
inline void SetScrollBar(QScrollBar* bar, int content, int page, int position) {
  const QSignalBlocker quiet(bar);
  bar->setRange(0, std::max(0, content - page));
  bar->setPageStep(std::max(1, page));
  bar->setValue(position);
  bar->setEnabled(page < content);
}
