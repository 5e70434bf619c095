#pragma once
// The note grid of a matrix editor (objectName "MatrixBoxClass32", child 151): the notes of one
// sequence as bars on a time-by-pitch grid, the play cursor moved by a 30 ms timer (paging the
// editor right while the song plays), and note editing with the mouse and the Delete key through
// the song's note editing operations. The widget is the client area: the editor draws its border.
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "ui/window_context.h"
#include "views/editors/matrix_geometry.h"
#include "views/editors/note_drag.h"

struct MatrixView;
class CMidiEngine;
class CObjectEventNote;
class CSong;
class QPainter;

// The running note drag, one for the process: at most one drag is under way in any editor.
struct MatrixDragState {
  CObjectEventNote* note = nullptr;  // the note under the pointer at the button press
  int moving = 0;
  int resizing = 0;
  NoteDrag pointer;  // the press the drag started from
};
MatrixDragState& TheMatrixDragState();

// The grid's vertical lines: a bar start, a beat, or a sixteenth inside a beat.
enum class MatrixLineKind { Bar, Beat, Sixteenth };
// Walks the song's sixteenths from tick 0 (at x = offsetX + 10, zoom pixels per quarter) up to
// x < right under its signatures, calling visit for each line with 0 <= x; runs of whole bars
// left of the client are stepped over at once, so a view far into a long song costs what one at
// its start does.
void WalkMatrixLines(const CSong& song, int offsetX, int zoom, int right,
                     const std::function<void(int, MatrixLineKind)>& visit);

class MatrixBox final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kChildId = 151;
  static constexpr int kTimerId = 2;
  static constexpr int kTimerPeriodMs = 30;
  static constexpr int kMargin = MatrixGeometry::kMargin;
  static constexpr int kRowHeight = MatrixGeometry::kRowHeight;
  static constexpr int kBandHeight = 120; // one octave
  static constexpr int kTopPitch = 119;   // the row at offsetY

  MatrixBox(MatrixView& view, const WindowContext& context, QWidget* parent);
  ~MatrixBox() override;

  MatrixView& View() const { return view; }
  CSong& Song() const { return song; }
  // x of tick t: offsetX + t * zoom / ticksPerQuarter + 10 (wide arithmetic, clamped).
  int TickToX(int64_t tick) const;
  // One step of the 30 ms timer: page right while playing past the edge, else move the cursor;
  // first, a sequence moved or resized elsewhere (the arrangement) repaints the grid.
  void TimerTick();

signals:
  // The cursor left the view while playing: the editor scrolls one page right.
  void PageRightRequested();
  // The sequence's start or end changed since the last timer step: the editor lays out again.
  void SpanChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void PaintVerticalLines(QPainter& painter);
  void PaintHorizontalLines(QPainter& painter);
  void PaintNotes(QPainter& painter, const QRect& damaged);
  void PaintPlayCursor(QPainter& painter);
  int CursorLeft() const;  // offsetX + positionTick * zoom / ticksPerQuarter + 8

  MatrixView& view;
  CSong& song;
  CMidiEngine& engine;
  const ShellHandles& handles;
  QTimer pollTimer;  // paced by ViewPace
  int spanStart = 0;  // the sequence's startTick and endTick at the last timer step
  int spanEnd = 0;
};
