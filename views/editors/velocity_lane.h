#pragma once
// The matrix editor's velocity lane (objectName "VelocityLane"), below the note grid and on
// its time axis: one stalk per note, as high as its velocity (1 at the bottom, 127 at the
// top), shaded as the note is. Pressing at a stalk and dragging sets that note's velocity,
// or, when the note is selected, the velocity of every selected note; the value tip shows it.
#include <QWidget>

class CObjectEventNote;
class CSong;
class MatrixBox;
struct MatrixView;

class VelocityLane final : public QWidget {
  Q_OBJECT
public:
  // A press this close to a stalk (in pixels either side) takes it.
  static constexpr int kReach = 3;

  // grid gives the time axis (its TickToX) and is repainted with the lane's edits.
  VelocityLane(MatrixView& view, CSong& song, MatrixBox* grid, QWidget* parent);

  // The y of a velocity's stalk top, and the velocity of a y (kept in 1–127).
  int VelocityToY(int velocity) const;
  int YToVelocity(int y) const;
  // The note whose stalk is nearest to x within kReach (the selected one among equals), or null.
  CObjectEventNote* NoteAt(int x) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The grid repaints after a scroll, a zoom or an edit: the lane follows it.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SetVelocity(int y);

  MatrixView& view;
  CSong& song;
  MatrixBox* grid;
  CObjectEventNote* dragged = nullptr;  // the note taken by the press, until the release
  bool draggingSelection = false;
};
