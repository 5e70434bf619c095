#pragma once
// The arrangement's editing area (objectName "ArrEditorBoxClass32"): the grid of bars and beats,
// the 16 lanes, every sequence as a bar with its name, the takes being recorded and the play
// cursor, moved by a 30 ms timer. Its mouse and keyboard input are the five editing tools
// (arrangement_tools.cpp).
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>

#include "ui/window_context.h"
#include "views/arrangement/arrangement_geometry.h"
#include "views/arrangement/sequence_drag.h"

struct ArrangementView;
class QPainter;

// The running pointer drag of the editor box, one for the process.
struct ArrangementDragState {
  int moving = 0;      // a drag moves the selection
  int resizing = 0;    // a drag moves the right ends of the selection
  int duplicated = 0;  // the selection of this drag was already duplicated
  SequenceDrag pointer;  // the press the drag started from
};
ArrangementDragState& TheArrangementDragState();

// Where the editor box last drew the play cursor and the take ends it last drew; both outlive
// the window.
QRect& ThePlayCursorStrip();
std::array<int32_t, 16>& TheLastRecordedTicks();

class ArrEditorBox final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kTimerPeriodMs = 30;
  static constexpr int kMargin = ArrangementGeometry::kMargin;

  // The box draws and edits context.song and follows context.engine's play position.
  ArrEditorBox(ArrangementView& view, QWidget* parent, const WindowContext& context);
  ~ArrEditorBox() override;

  ArrangementView& View() const { return view; }
  const WindowContext& Context() const { return context; }
  // One step of the 30 ms timer: follow the take, page right while playing, move the cursor.
  void TimerTick();
  // The cursor shown over the box for the current tool (called when the tool changes).
  void ApplyToolCursor();

  // x of tick t in the box with the song's zoom and scroll.
  int TickToX(int64_t tick) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void PaintGrid(QPainter& painter);
  void PaintSequences(QPainter& painter, const QRect& damaged);
  void PaintTakes(QPainter& painter);
  void PaintPlayCursor(QPainter& painter);

  // Input of the tools (arrangement_tools.cpp).
  void LeftButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
  void PointerMove(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void LeftButtonUp(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void RightButtonUp(QPoint point);
  QPoint Confine(QPoint point);

  const WindowContext context;
  ArrangementView& view;
  QTimer pollTimer;  // paced by ViewPace
  bool wasRecording = false;  // at the last timer tick: its end repaints the finished takes
  bool confined = false;  // the pointer is kept inside the box from press to release
};
