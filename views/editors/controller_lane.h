#pragma once
// A controller lane of the matrix editor (objectName "ControllerLane"), below the velocity lane
// and on the grid's time axis: the sequence's events of one kind (a controller, the pitch bend,
// the channel pressure, the key pressure of the selected note, or the program changes) as
// stalks as high as their values.
//
// With the mouse: a drag draws freehand, a drag with Shift draws a straight line from the press
// to the release, a drag with Ctrl chooses a span of time. A drag inside the span moves its
// events (across in time, up and down in value); with Alt it scales their values (up doubles,
// down to nothing), applied at the release. Delete removes the span's events, T thins them.
// The value tip shows the value under the pointer. Each gesture is one undo step.
#include <QWidget>

#include "model/controller_lane_edits.h"
#include "model/lane_choice.h"

class CSong;
class MatrixBox;
struct MatrixView;

class ControllerLane final : public QWidget {
  Q_OBJECT
public:
  // Where a drawn line puts its events: a 64th of a whole note at most apart.
  static int DrawStep(const CSong& song);

  ControllerLane(MatrixView& view, CSong& song, MatrixBox* grid, LaneChoice choice, QWidget* parent);

  LaneChoice Choice() const { return choice; }
  void SetChoice(LaneChoice lane);

  // The time axis, shared with the grid: x of a tick, and the tick under x (0 at least).
  int TickToX(int tick) const;
  int XToTick(int x) const;
  // The y of a value (0 at the bottom, the lane's maximum at the top) and back, kept in range.
  int ValueToY(int value) const;
  int YToValue(int y) const;
  // The key a key pressure lane edits: the pitch of the first selected note, -1 when none.
  int LaneNote() const;

  // The chosen span of ticks (first <= last); spanChosen false when there is none.
  bool SpanChosen() const { return spanChosen; }
  int SpanFirst() const { return spanFirst; }
  int SpanLast() const { return spanLast; }
  void ChooseSpan(int first, int last);
  void ClearSpan();

  // The span's edits of the keys (tests call them too). 1 when the sequence changed.
  int DeleteSpan();
  int ThinSpan();

signals:
  // The lane changed the sequence: the other views of it repaint.
  void Edited();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum class Gesture { None, Freehand, Line, Choose, Move, Scale };
  void BeginEdit(const char* name);
  void EndEdit();
  QString TipText(int value) const;
  int ScalePercent(int y) const;

  MatrixView& view;
  CSong& song;
  MatrixBox* grid;
  LaneChoice choice;
  Gesture gesture = Gesture::None;
  LanePoint pressed;   // where the gesture began
  LanePoint last;      // where the pointer was last
  int pressY = 0;
  bool spanChosen = false;
  int spanFirst = 0, spanLast = 0;
};
