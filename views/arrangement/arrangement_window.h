#pragma once
// The arrangement window: the song's 16 tracks as lanes with their sequences, the tool palette,
// the track column, the position bar above the editor box, zoom and lane-height buttons and
// two scroll bars. At most one exists; its handle is the shell handles' arrangementWindow.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "ui/window_context.h"
#include "views/scroll_steps.h"
#include "views/wheel_steps.h"

class ArrEditorBox;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QScrollBar;
struct TrackColumn;

enum ArrangementTool : int {
  kToolPointer = 0,
  kToolScissors = 1,
  kToolGlue = 2,
  kToolEraser = 3,
  kToolRename = 4,
};
inline constexpr int kArrangementToolCount = 5;

// Identifiers of the window's children (kept as the "childId" property of each child widget).
enum ArrangementChild : int {
  kChildMarkerRuler = 197,
  kChildEditorBox = 198,
  kChildPositionBar = 199,
  kChildHorizontalBar = 200,
  kChildZoomOut = 201,
  kChildZoomIn = 202,
  kChildVerticalBar = 210,
  kChildLaneHeightDown = 211,
  kChildLaneHeightUp = 212,
  kChildTrackColumn = 230,
};

// The view state of one arrangement window, shared with its editor box.
struct ArrangementView {
  ArrangementView();
  ~ArrangementView();
  ArrangementView(const ArrangementView&) = delete;
  ArrangementView& operator=(const ArrangementView&) = delete;

  std::unique_ptr<TrackColumn> column;  // the window's track column, made and freed with the record
  int childId = 0;                      // multiple-document number, kept when the close is requested
  int currentTool = kToolPointer;
};

class ArrangementWindow final : public QWidget {
  Q_OBJECT
public:
  // Light gray class background and the palette frame.
  static constexpr QRect kPaletteFrame{QPoint(3, 25), QPoint(34, 164)};  // (3,25)-(35,165)
  static constexpr int kToolButtonLeft = 5;
  static constexpr int kToolButtonTop = 27;
  static constexpr int kToolButtonSize = 27;

  explicit ArrangementWindow(std::unique_ptr<ArrangementView> view, QWidget* parent,
                             const WindowContext& context);
  ~ArrangementWindow() override;

  ArrangementView& View() { return *view; }
  ArrEditorBox* EditorBox() const { return editorBox; }
  QWidget* PositionBar() const { return positionBar; }
  // The marker line above the position bar (MarkerRulerBox).
  QWidget* MarkerRuler() const { return markerRuler; }
  QWidget* TrackColumnWindow() const;
  QScrollBar* HorizontalBar() const { return horizontalBar; }
  QScrollBar* VerticalBar() const { return verticalBar; }
  // The child with an identifier of ArrangementChild, or null.
  QWidget* Child(int id) const;

  // Button rectangle of tool i (left and top inclusive, right and bottom exclusive).
  static QRect ToolButtonRect(int tool);
  void SelectTool(int tool);

  // Bars' page, position and range from the editor box's size and the song's extent.
  void UpdateScrollBars();
  void Scroll(Qt::Orientation orientation, ScrollCode code);
  // The zoom buttons: pixels per quarter by delta (1..25), lane height by delta (20..100).
  void ChangeZoom(int delta);
  void ChangeTrackHeight(int delta);
  // The largest zoom (1..25) at which the song, up to the end of its last sequence (the song
  // end when it has none), fits the editor box's width, scrolled to its start.
  void ZoomToFit();
  static int ZoomToFitWidth(int64_t lastTick, int ticksPerQuarter, int width);
  // The refresh request: repaint the editor box and the position bar, then the bars.
  void Refresh();
  // Activation as a child of the client: the editor box takes the keyboard focus.
  void SetActivated(bool active);

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Scrolls and zooms as the bars and the zoom buttons do.
  void wheelEvent(QWheelEvent* event) override;

private:
  void LayoutChildren();
  QPushButton* MakeButton(int id, const char* text);
  void RepaintPositionBar();
  void RepaintTrackColumn();

  friend ArrangementWindow* OpenArrangementWindow(QMdiArea* client, const WindowContext& context);

  WindowContext context;
  std::unique_ptr<ArrangementView> view;
  ArrEditorBox* editorBox = nullptr;
  QWidget* positionBar = nullptr;
  QWidget* markerRuler = nullptr;
  QScrollBar* horizontalBar = nullptr;
  QScrollBar* verticalBar = nullptr;
  WheelStepCounter wheel;
  QRect editorBorder;  // the editor box's one-pixel frame, drawn by this window
};

// Opens the arrangement window in client, or activates it when it is already open. Returns the
// window (the widget inside its child window), or null when it could not be made.
ArrangementWindow* OpenArrangementWindow(QMdiArea* client, const WindowContext& context);
// The open arrangement window, or null.
ArrangementWindow* TheArrangementWindow(const ShellHandles& handles);
// Sends the refresh request to the open arrangement window (nothing when none is open).
void RefreshArrangementWindow(const ShellHandles& handles);
