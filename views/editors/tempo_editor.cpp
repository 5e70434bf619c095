/*
 * Builds the tempo editor window and keeps its scroll bars, ruler and box in step through one
 * shared TempoView record. Scrolling and zooming change the offsets or the zoom in that record,
 * and the ruler and the box then repaint from it. UpdateScrollBars goes the other way and sets the
 * bars from the record and the song's length, so it has to run after a resize, a zoom or a refresh
 * request. OpenTempoEditor stores the window in the shell handles and the destructor takes it out
 * again, which keeps the editor single.
 */
#include "views/editors/tempo_editor.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "model/song.h"
#include "ui/commands.h"
#include "ui/mdi_client.h"
#include "ui/shell_handles.h"
#include "views/editors/tempo_editor_box.h"
#include "views/editors/tempo_pos_bar.h"

namespace {

const QColor kWindowBackground(192, 192, 192);
constexpr int kHorizontalLineStep = 40;
constexpr int kVerticalLineStep = 20;

}  // namespace

TempoEditorWindow::TempoEditorWindow(std::unique_ptr<TempoView> record, QWidget* parent,
                                     const WindowContext& context)
    : QWidget(parent), context(context), view(std::move(record)) {
  setObjectName(QStringLiteral("MdiTempoWndClass"));
  setWindowTitle(QStringLiteral("Editeur de tempo"));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kWindowBackground);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);

  // Both children keep a reference to *view, so the record must be in place before them and must
  // not be replaced while they live.
  ruler = new TempoPosBar(*view, this, context);
  ruler->setProperty("childId", kTempoChildRuler);
  box = new TempoEditorBox(*view, this, context);
  box->setProperty("childId", kTempoChildBox);

  horizontalBar = MakeScrollBar(this, Qt::Horizontal, kHorizontalLineStep, kTempoChildHorizontalBar,
                                [this](ScrollCode code) { Scroll(Qt::Horizontal, code); });
  MakeButton(kTempoChildZoomOut, "-");
  MakeButton(kTempoChildZoomIn, "+");
  verticalBar = MakeScrollBar(this, Qt::Vertical, kVerticalLineStep, kTempoChildVerticalBar,
                              [this](ScrollCode code) { Scroll(Qt::Vertical, code); });
  // The children stay empty until the first resizeEvent places them through LayoutChildren.
  for (QWidget* child : {static_cast<QWidget*>(ruler), static_cast<QWidget*>(box),
                         static_cast<QWidget*>(horizontalBar), static_cast<QWidget*>(verticalBar)}) {
    child->setGeometry(0, 0, 0, 0);
  }
}

TempoEditorWindow::~TempoEditorWindow() {
  // A window destroyed without a close request has no number: nothing to renumber then.
  if (view->childId >= kFirstMdiChildId) context.song.OnEditorClosed(view->childId);
  if (context.handles.tempoEditor == this) context.handles.tempoEditor = nullptr;
}

// The id alone picks the direction: kTempoChildZoomIn zooms by 1, another id by -1. The button
// takes no focus, so a click leaves the keys with the box.
QPushButton* TempoEditorWindow::MakeButton(int id, const char* text) {
  auto* button = new QPushButton(QString::fromLatin1(text), this);
  button->setProperty("childId", id);
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(0, 0, 0, 0);
  connect(button, &QPushButton::clicked, this, [this, id] { ChangeZoom(id == kTempoChildZoomIn ? 1 : -1); });
  return button;
}

QWidget* TempoEditorWindow::Child(int id) const {
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->property("childId").toInt() == id) return child;
  }
  return nullptr;
}

// In a 400 by 300 window the ruler is 382 by 23 inside its frame, the box 382 by 257 at (1, 26),
// the horizontal bar 352 wide at y 284 with the buttons at x 352 and 368, and the vertical bar 284
// high at x 384.
void TempoEditorWindow::LayoutChildren() {
  const int w = width();
  const int h = height();
  auto place = [](QWidget* child, int left, int top, int width, int height) {
    if (child) child->setGeometry(left, top, std::max(0, width), std::max(0, height));
  };
  // The ruler and the box are the client areas of bordered children: this window draws the borders.
  rulerBorder = QRect(0, 0, std::max(0, w - 16), 25);
  boxBorder = QRect(0, 25, std::max(0, w - 16), std::max(0, h - 41));
  place(ruler, 1, 1, rulerBorder.width() - 2, rulerBorder.height() - 2);
  place(box, 1, 26, boxBorder.width() - 2, boxBorder.height() - 2);
  // Reads the box's size, so it can only come after the box is placed.
  UpdateScrollBars();
  place(horizontalBar, 0, h - 16, w - 48, 16);
  place(Child(kTempoChildZoomOut), w - 48, h - 16, 16, 16);
  place(Child(kTempoChildZoomIn), w - 32, h - 16, 16, 16);
  place(verticalBar, w - 16, 0, 16, h - 16);
  UpdateScrollBars();
  update();
}

bool TempoEditorWindow::event(QEvent* event) {
  if (event->type() != kRefreshEvent) return QWidget::event(event);
  UpdateScrollBars();
  box->update();
  ruler->update();
  return true;
}

void TempoEditorWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutChildren();
}

void TempoEditorWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  // drawRect with a one-pixel pen covers one column and one row more than the rectangle, hence the
  // -1: a frame 384 wide ends in column 383.
  if (!rulerBorder.isEmpty()) painter.drawRect(rulerBorder.adjusted(0, 0, -1, -1));
  if (!boxBorder.isEmpty()) painter.drawRect(boxBorder.adjusted(0, 0, -1, -1));
}

// The song's length in pixels plus 50: an end at tick 1920 with 480 ticks per quarter and zoom 10
// gives 40 + 50 = 90.
int TempoEditorWindow::ContentWidth() const {
  const CSong& song = context.song;
  // Wide arithmetic: an end read from a file times the zoom may not fit 32 bits.
  const int64_t content =
      int64_t{song.GetSongEnd()} * view->pixelsPerQuarter / std::max(1, song.GetTicksPerQuarter()) + 50;
  return static_cast<int>(std::clamp<int64_t>(content, 1, std::numeric_limits<int>::max() / 2));
}

// An axis whose content is larger than the box shows its offset as a positive position. One whose
// content fits goes back to offset 0 with a page as long as the range, or a view scrolled before
// the window grew would stay shifted.
void TempoEditorWindow::UpdateScrollBars() {
  const int w = box->width();
  const int h = box->height();
  const int contentWidth = ContentWidth();
  if (w < contentWidth) {
    SetScrollBar(horizontalBar, contentWidth, w, -view->offsetX);
  } else {
    view->offsetX = 0;
    SetScrollBar(horizontalBar, contentWidth, contentWidth, 0);
    box->update();
    ruler->update();
  }
  if (h < TempoView::kContentHeight) {
    SetScrollBar(verticalBar, TempoView::kContentHeight, h, -view->offsetY);
  } else {
    view->offsetY = 0;
    SetScrollBar(verticalBar, TempoView::kContentHeight, TempoView::kContentHeight, 0);
    box->update();
  }
}

void TempoEditorWindow::Scroll(Qt::Orientation orientation, ScrollCode code) {
  const bool horizontal = orientation == Qt::Horizontal;
  QScrollBar* bar = horizontal ? horizontalBar : verticalBar;
  const int line = horizontal ? kHorizontalLineStep : kVerticalLineStep;
  int position = SteppedPosition(*bar, code, line);
  // The view may go up to the end of the range, past the last full page the bar can show.
  const int maximum = (horizontal ? ContentWidth() : TempoView::kContentHeight) - 1;
  position = std::clamp(position, 0, std::max(0, maximum));
  // setValue limits the position to the bar's own range, while the offset below takes the
  // unlimited one, so the view can stand further along than the bar shows.
  bar->setValue(position);
  if (horizontal) {
    view->offsetX = -position;
    ruler->update();
  } else {
    view->offsetY = -position;
  }
  box->update();
}

void TempoEditorWindow::wheelEvent(QWheelEvent* event) {
  ScrollAndZoomByWheel(*this, wheel, event, [this](int sign) { ChangeZoom(sign); });
}

void TempoEditorWindow::ChangeZoom(int delta) {
  box->setFocus(Qt::OtherFocusReason);
  const int oldZoom = view->pixelsPerQuarter;
  const int newZoom = std::clamp(oldZoom + delta, TempoView::kMinZoom, TempoView::kMaxZoom);
  view->pixelsPerQuarter = newZoom;
  // Scales the offset with the zoom so that roughly the same tick stays at the left edge: -200 at
  // zoom 10 becomes -220 at zoom 11. At either zoom limit old and new are equal and nothing moves.
  view->offsetX = newZoom * view->offsetX / oldZoom;
  box->update();
  ruler->update();
  UpdateScrollBars();
}

void TempoEditorWindow::SetActivated(bool active) {
  if (active) box->setFocus(Qt::ActiveWindowFocusReason);
}

void TempoEditorWindow::closeEvent(QCloseEvent* event) {
  view->closing = 1;
  // The number must be read now: once the close is accepted the client renumbers its children.
  view->childId = MdiChildId(this);
  QWidget::closeEvent(event);
}

TempoEditorWindow* TheTempoEditor(const ShellHandles& handles) {
  return qobject_cast<TempoEditorWindow*>(handles.tempoEditor.data());
}

TempoEditorWindow* OpenTempoEditor(QMdiArea* client, const WindowContext& context) {
  if (auto* open = qobject_cast<TempoEditorWindow*>(context.handles.tempoEditor.data())) {
    ActivateMdiChild(client, open);
    return open;
  }
  if (!client) return nullptr;
  auto record = std::unique_ptr<TempoView>(new (std::nothrow) TempoView);
  if (!record) return nullptr;
  auto* window = new TempoEditorWindow(std::move(record), nullptr, context);
  context.handles.tempoEditor = window;
  LinkMdiSong(client, context.song);
  QMdiSubWindow* child = AddMdiChild(client, window);
  if (!child) {
    // The handles already point at this window; its destructor clears that entry, so a failed open
    // leaves no handle behind.
    delete window;
    return nullptr;
  }
  // The window is the connection's context object, so the lambda is dropped with it. A null
  // activated means that no child is active, and the focus is then left alone.
  QObject::connect(client, &QMdiArea::subWindowActivated, window,
                   [window, child = QPointer<QMdiSubWindow>(child)](QMdiSubWindow* activated) {
                     if (activated != nullptr) window->SetActivated(activated == child);
                   });
  // The child may have become active before the connection existed; the box gets its focus here in
  // that case.
  if (client->activeSubWindow() == child) window->SetActivated(true);
  return window;
}
