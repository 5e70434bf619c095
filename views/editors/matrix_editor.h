#pragma once
// The matrix editor (objectName "MdiEditorClass"): the piano-roll child window of one sequence,
// titled "Editeur: <name>". From left to right: the keyboard column (150), the note grid (151)
// with its position bar above (152), the grid-division list (153), the horizontal bar (200), the
// zoom buttons "-" (202) and "+" (201) and the vertical bar (210). One editor per sequence; the
// sequence keeps the editor's multiple-document number in matrixWindowId while it is open.
#include <QWidget>
#include <memory>

#include "ui/window_context.h"
#include "views/editors/matrix_view.h"
#include "views/scroll_steps.h"
#include "views/wheel_steps.h"

class CMidiEngine;
class CSong;
class MatrixBox;
class MatrixPositionBar;
class QCheckBox;
class QComboBox;
class QMdiArea;
class QScrollBar;
class VelocityLane;
class ControllerLanePanel;

// Identifiers of the editor's children (kept as the "childId" property of each child widget).
enum MatrixEditorChild : int {
  kMatrixChildKeyboard = 150,
  kMatrixChildBox = 151,
  kMatrixChildPositionBar = 152,
  kMatrixChildGridList = 153,
  kMatrixChildVelocityLane = 154,
  kMatrixChildHorizontalBar = 200,
  kMatrixChildZoomIn = 201,
  kMatrixChildZoomOut = 202,
  kMatrixChildVerticalBar = 210,
};

// The keyboard column (objectName "KeyboardBoxClass32"): ten octave pictures labelled "c 7" down
// to "c -2"; a press on a key sounds it on the sequence's channel and selects its notes, the
// release ends the note. The widget is the client area: the editor draws its border.
class PianoKeyboard final : public QWidget {
  Q_OBJECT
public:
  PianoKeyboard(MatrixView& view, const WindowContext& context, QWidget* parent);
  // The key under a point of the column, or -1.
  int KeyAt(QPoint point) const;

signals:
  // A key was pressed: the editor repaints to show the new selection.
  void RefreshRequested();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  MatrixView& view;
  CSong& song;
  CMidiEngine& engine;
  const ShellHandles& handles;
};

class MatrixEditor final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kZoomStep = 10;
  static constexpr int kMinimumZoom = 10;
  static constexpr int kMaximumZoom = 200;
  // All 128 pitches, 10 pixels a row: the ten octave bands of pitches 119 down to 0, and above
  // the top band (whose top is offsetY) the 80 pixels of pitches 127 down to 120.
  static constexpr int kContentHeight = 1280;
  static constexpr int kAboveTopBand = 80;
  static constexpr int kHorizontalLine = 40;
  static constexpr int kVerticalLine = 20;
  static constexpr int kVelocityLaneHeight = 60;  // with its border

  MatrixEditor(std::unique_ptr<MatrixView> view, const WindowContext& context, QWidget* parent = nullptr);
  ~MatrixEditor() override;

  MatrixView& View() { return *view; }
  MatrixBox* Box() const { return box; }
  PianoKeyboard* Keyboard() const { return keyboard; }
  MatrixPositionBar* PositionBar() const { return positionBar; }
  VelocityLane* Velocities() const { return velocityLane; }
  ControllerLanePanel* ControllerLanes() const { return controllerLanes; }
  QComboBox* GridList() const { return gridList; }
  QCheckBox* SnapSwitch() const { return snapSwitch; }
  QScrollBar* HorizontalBar() const { return horizontalBar; }
  QScrollBar* VerticalBar() const { return verticalBar; }
  // The child with an identifier of MatrixEditorChild, or null.
  QWidget* Child(int id) const;

  using ScrollCode = ::ScrollCode;
  // Bars' range, page and position from the grid's size and the sequence's extent.
  void UpdateScrollBars();
  void Scroll(Qt::Orientation orientation, ScrollCode code);
  // The zoom buttons: +1 or -1 step of 10 pixels per quarter note, within 10..200.
  void ChangeZoom(int direction);
  // The refresh request: repaint the grid and the position bar, then the bars.
  void Refresh();

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Scrolls and zooms as the bars and the zoom buttons do.
  void wheelEvent(QWheelEvent* event) override;

private:
  void LayoutChildren();
  int StartPixels() const;
  int ContentWidth() const;

  std::unique_ptr<MatrixView> view;
  CSong& song;
  CMidiEngine& engine;
  const ShellHandles& handles;
  int childId = 0;  // multiple-document number, kept when the close is requested
  PianoKeyboard* keyboard = nullptr;
  MatrixBox* box = nullptr;
  VelocityLane* velocityLane = nullptr;
  ControllerLanePanel* controllerLanes = nullptr;
  MatrixPositionBar* positionBar = nullptr;
  QComboBox* gridList = nullptr;
  QCheckBox* snapSwitch = nullptr;
  QScrollBar* horizontalBar = nullptr;
  QScrollBar* verticalBar = nullptr;
  WheelStepCounter wheel;
};

// Command 40043: opens the matrix editor of the song's first selected sequence in client, or
// activates the one already open for it. Without a selected sequence it says so and opens
// nothing. Returns the editor, or null.
MatrixEditor* OpenMatrixEditor(QMdiArea* client, const WindowContext& context);
// The same on another song and engine (tests).
