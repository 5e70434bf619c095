#pragma once
// The tempo box of the tempo editor (objectName "TempoEditorBoxClass32"): the song's tempo
// changes as bars standing on a baseline, one pixel per beat per minute, over the bar and beat
// lines, with the play cursor. The right button inserts a tempo, dragging a bar's top changes its
// value, dragging its body moves it, Delete removes the selected ones.
#include <QTimer>
#include <QWidget>

#include "ui/window_context.h"
#include "views/editors/tempo_view.h"

class CObjectMetaEventTempo;

// What a left press hit.
enum class TempoHit { Nothing, Move, Value };

// The one drag in progress.
struct TempoDragState {
  CObjectMetaEventTempo* tempo = nullptr;  // the tempo pressed on, or null
  int valueDrag = 0;
  int moveDrag = 0;
  // Where a move drag was pressed and the tempo's tick then: the tempo follows the pointer
  // from there, whatever the rate of the moves.
  int pressX = 0;
  int32_t pressTick = 0;
};

class TempoEditorBox final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kCursorTimerMs = 30;

  explicit TempoEditorBox(TempoView& view, QWidget* parent, const WindowContext& context);
  ~TempoEditorBox() override;

  // Deselects every tempo, then finds the first (in list order) whose bar is under (x, y): its
  // body from 5 pixels below the top down to the baseline moves it, 10 above to 5 below the top
  // changes its value. The hit tempo is selected and stored in hit (may be null).
  TempoHit HitTest(int x, int y, CObjectMetaEventTempo** hit);
  const TempoDragState& DragState() const { return drag; }
  const TempoView& View() const { return view; }
  const WindowContext& Context() const { return context; }
  // One step of the play-cursor timer.
  void StepCursor();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void LeftButtonDown(QPoint point);
  void LeftButtonUp();
  void RightButtonUp(QPoint point);
  void ValueDragStep(QPoint point);
  void MoveDragStep(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void EndDrag();
  QPoint Confine(QPoint point) const;
  CObjectMetaEventTempo* FirstSelectedTempo() const;
  QString PositionText(int tick) const;

  TempoView& view;
  WindowContext context;
  TempoDragState drag;
  bool confined = false;  // the pointer is kept inside the box from press to release
  QTimer pollTimer;  // paced by ViewPace
};
