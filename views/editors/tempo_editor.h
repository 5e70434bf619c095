#pragma once
// The tempo editor (objectName "MdiTempoWndClass", titled "Editeur de tempo"): the song's tempo
// map over a bar ruler, with scroll bars and two zoom buttons. At most one exists; its handle is
// the shell handles' tempoEditor.
#include <QRect>
#include <QWidget>
#include <memory>

#include "ui/window_context.h"
#include "views/editors/tempo_view.h"
#include "views/scroll_steps.h"
#include "views/wheel_steps.h"

class QMdiArea;
class QPushButton;
class QScrollBar;
class TempoEditorBox;
class TempoPosBar;

// Identifiers of the window's children (kept as the "childId" property of each child widget).
enum TempoEditorChild : int {
  kTempoChildBox = 151,
  kTempoChildRuler = 152,
  kTempoChildHorizontalBar = 200,
  kTempoChildZoomIn = 201,
  kTempoChildZoomOut = 202,
  kTempoChildVerticalBar = 210,
};

class TempoEditorWindow final : public QWidget {
  Q_OBJECT
public:
  explicit TempoEditorWindow(std::unique_ptr<TempoView> view, QWidget* parent,
                             const WindowContext& context);
  ~TempoEditorWindow() override;

  TempoView& View() { return *view; }
  TempoEditorBox* Box() const { return box; }
  TempoPosBar* Ruler() const { return ruler; }
  QScrollBar* HorizontalBar() const { return horizontalBar; }
  QScrollBar* VerticalBar() const { return verticalBar; }
  // The child with an identifier of TempoEditorChild, or null.
  QWidget* Child(int id) const;

  void UpdateScrollBars();
  void Scroll(Qt::Orientation orientation, ScrollCode code);
  // The zoom buttons: pixels per quarter note by delta, kept within 1..40.
  void ChangeZoom(int delta);
  // Activation as a child of the client: the tempo box takes the keyboard focus.
  void SetActivated(bool active);

protected:
  // The refresh request (a tempo or signature changed elsewhere): scroll ranges and contents
  // follow the song again.
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Scrolls and zooms as the bars and the zoom buttons do.
  void wheelEvent(QWheelEvent* event) override;

private:
  void LayoutChildren();
  QPushButton* MakeButton(int id, const char* text);
  int ContentWidth() const;

  WindowContext context;
  std::unique_ptr<TempoView> view;
  TempoPosBar* ruler = nullptr;
  TempoEditorBox* box = nullptr;
  QScrollBar* horizontalBar = nullptr;
  QScrollBar* verticalBar = nullptr;
  WheelStepCounter wheel;
  QRect rulerBorder;  // the one-pixel frames of the ruler and the box, drawn by this window
  QRect boxBorder;
};

// Opens the tempo editor in client, or activates it when it is already open. Returns the
// window (the widget inside its child window), or null when it could not be made.
TempoEditorWindow* OpenTempoEditor(QMdiArea* client, const WindowContext& context);
// The open tempo editor, or null.
TempoEditorWindow* TheTempoEditor(const ShellHandles& handles);
