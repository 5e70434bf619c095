/*
 * Builds the arrangement window's children, lays them out on resize, and turns scroll bars,
 * buttons, wheel and palette clicks into changes of the view values the song keeps. The song holds
 * scroll offsets as negative pixels while the bars count from 0 upward, so values change sign on
 * the way in and out. A new zoom or lane height rescales the matching offset, repaints, and then
 * recomputes the bars from the song's extent and the editor box's size. Opening reuses the window
 * recorded in the shell handles, and a close request saves the child number that the destructor
 * later reports to the song.
 */
#include "views/arrangement/arrangement_window.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/midi_engine.h"
#include "model/sequence.h"
#include "model/song.h"
#include "resources/tool_palette_picture.h"
#include "ui/commands.h"
#include "ui/mdi_client.h"
#include "ui/shell_handles.h"
#include "views/arrangement/arrangement_cursor.h"
#include "views/arrangement/track_column_keys.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/marker_ruler.h"
#include "views/arrangement/position_bar.h"
#include "views/arrangement/track_column.h"

namespace {

const QColor kWindowBackground(192, 192, 192);
const QColor kPaletteFrameColour(64, 64, 64);

constexpr int kHorizontalLineStep = 40;
constexpr int kVerticalLineStep = 10;
constexpr int kZoomStep = 1;
constexpr int kTrackHeightStep = 5;

// The palette picture: the one the frame loaded, else our own drawing.
QPixmap ToolPalettePixmap(const ShellHandles& handles) {
  const QPixmap& loaded = handles.Bitmap(107);
  if (!loaded.isNull()) return loaded;
  // Drawn on the first call that needs it and kept for later paints. A pixmap needs the running
  // application object, so this cannot become a namespace-level constant.
  static const QPixmap own = QPixmap::fromImage(MakeToolPalettePicture());
  return own;
}

// Content extent of the editor box in pixels, with 50 pixels to spare.
int ContentWidth(const CSong& song) {
  // Wide arithmetic: an end read from a file times the zoom may not fit 32 bits.
  const int64_t width = int64_t{song.GetSongEnd()} * song.GetZoom() / song.GetTicksPerQuarter() + 50;
  // 1920 ticks at zoom 20 and 480 ticks per quarter give 80 + 50 = 130 pixels. The cap at half the
  // int range leaves headroom for sums made with the result.
  return static_cast<int>(std::min<int64_t>(width, std::numeric_limits<int>::max() / 2));
}
int ContentHeight(const CSong& song) { return song.GetTrackHeight() * song.GetTrackCount() + 50; }

}  // namespace

ArrangementView::ArrangementView() = default;
ArrangementView::~ArrangementView() = default;

// The record is moved into the member before the body runs, so the body must use view; record is
// already null there. The editor box gets a reference to the same record, and so sees each tool
// change.
ArrangementWindow::ArrangementWindow(std::unique_ptr<ArrangementView> record, QWidget* parent,
                                     const WindowContext& context)
    : QWidget(parent), context(context), view(std::move(record)) {
  setObjectName(QStringLiteral("ArrangementWndClass"));
  setWindowTitle(QStringLiteral("Arrangement"));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kWindowBackground);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);

  // Children at size 0; the first size event lays them out.
  editorBox = new ArrEditorBox(*view, this, context);
  editorBox->setProperty("childId", kChildEditorBox);
  new ArrangementCursor(editorBox);
  positionBar = new ArrangementPositionBar(this, context);
  positionBar->setProperty("childId", kChildPositionBar);
  markerRuler = new MarkerRulerBox(this, this, context.song, context.engine);
  markerRuler->setProperty("childId", kChildMarkerRuler);

  horizontalBar = MakeScrollBar(this, Qt::Horizontal, kHorizontalLineStep, kChildHorizontalBar,
                                [this](ScrollCode code) { Scroll(Qt::Horizontal, code); });
  MakeButton(kChildZoomOut, "-");
  MakeButton(kChildZoomIn, "+");

  verticalBar = MakeScrollBar(this, Qt::Vertical, kVerticalLineStep, kChildVerticalBar,
                              [this](ScrollCode code) { Scroll(Qt::Vertical, code); });
  MakeButton(kChildLaneHeightDown, "-");
  MakeButton(kChildLaneHeightUp, "+");
  for (QWidget* child : {static_cast<QWidget*>(editorBox), positionBar, markerRuler,
                         static_cast<QWidget*>(horizontalBar), static_cast<QWidget*>(verticalBar)}) {
    child->setGeometry(0, 0, 0, 0);
  }

  if (view->column) view->column->Create(this);
  // The keys helper needs the column's widget, which is looked for only after Create has run.
  if (view->column && view->column->window) new TrackColumnKeys(view->column->window);
  context.engine.SendDefaultPrograms(16);
}

ArrangementWindow::~ArrangementWindow() {
  // A window destroyed without a close request has no number: nothing to renumber then.
  if (view->childId >= kFirstMdiChildId) context.song.OnEditorClosed(view->childId);
  // Another window may be the registered one, so the handle is cleared only when it names this
  // window.
  if (context.handles.arrangementWindow == this) context.handles.arrangementWindow = nullptr;
  // The column window is a child of this window: let the record free it before Qt does.
  view->column.reset();
}

// The buttons refuse the focus, so a click does not take the keyboard from the editor box. They
// stay at size 0 until LayoutChildren finds them again through their childId.
QPushButton* ArrangementWindow::MakeButton(int id, const char* text) {
  auto* button = new QPushButton(QString::fromLatin1(text), this);
  button->setProperty("childId", id);
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(0, 0, 0, 0);
  connect(button, &QPushButton::clicked, this, [this, id] {
    switch (id) {
      case kChildZoomOut: ChangeZoom(-kZoomStep); break;
      case kChildZoomIn: ChangeZoom(kZoomStep); break;
      case kChildLaneHeightDown: ChangeTrackHeight(-kTrackHeightStep); break;
      case kChildLaneHeightUp: ChangeTrackHeight(kTrackHeightStep); break;
      default: break;
    }
  });
  return button;
}

// Null when the record has no column as well as when the column has no widget, so callers test the
// result.
QWidget* ArrangementWindow::TrackColumnWindow() const {
  return view->column ? view->column->window.data() : nullptr;
}

QWidget* ArrangementWindow::Child(int id) const {
  if (id == kChildTrackColumn) return TrackColumnWindow();
  // Only direct children are searched. A widget without the property reads as 0, which is no
  // ArrangementChild value.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->property("childId").toInt() == id) return child;
  }
  return nullptr;
}

QRect ArrangementWindow::ToolButtonRect(int tool) {
  // Tool 2 starts at y = 27 + 2 × 27 = 81 and covers 81 to 107; the next button begins at 108, so
  // no point belongs to two tools.
  return QRect(kToolButtonLeft, kToolButtonTop + kToolButtonSize * tool, kToolButtonSize,
               kToolButtonSize);
}

void ArrangementWindow::SelectTool(int tool) {
  // A number outside the palette leaves the current tool as it was.
  if (tool < 0 || tool >= kArrangementToolCount) return;
  view->currentTool = tool;
  update(kPaletteFrame);
  editorBox->ApplyToolCursor();
}

void ArrangementWindow::LayoutChildren() {
  const int w = width();
  const int h = height();
  // Missing children are skipped and negative sizes become 0: in a window 200 pixels wide, w - 296
  // would be -96.
  auto place = [](QWidget* child, int left, int top, int width, int height) {
    if (child) child->setGeometry(left, top, std::max(0, width), std::max(0, height));
  };
  // The marker line takes the top; everything that was below the window's top moves down by it.
  const int top = MarkerRulerBox::kHeight;
  // 296 is the 280 pixels left of the editor box plus the 16 of the vertical bar.
  place(markerRuler, 280, 0, w - 296, top);
  place(TrackColumnWindow(), 40, top + 25, 240, h - 25 - top);
  // The editor box is the client area of a bordered child: the border is drawn by this window.
  const QRect editorOuter(280, top + 25, std::max(0, w - 296), std::max(0, h - 41 - top));
  // Kept for paintEvent, which draws the frame. The box itself is inset by one pixel on each side
  // so that it does not cover that frame.
  editorBorder = editorOuter;
  place(editorBox, editorOuter.left() + 1, editorOuter.top() + 1, editorOuter.width() - 2,
        editorOuter.height() - 2);
  place(positionBar, 280, top, w - 296, 25);
  // 328 is 280 on the left plus 48 on the right: two 16-pixel zoom buttons and the corner under
  // the vertical bar. The vertical bar gives up 48 pixels at its foot in the same way.
  place(horizontalBar, 280, h - 16, w - 328, 16);
  place(Child(kChildZoomOut), w - 48, h - 16, 16, 16);
  place(Child(kChildZoomIn), w - 32, h - 16, 16, 16);
  place(verticalBar, w - 16, 0, 16, h - 48);
  place(Child(kChildLaneHeightDown), w - 16, h - 48, 16, 16);
  place(Child(kChildLaneHeightUp), w - 16, h - 32, 16, 16);
  update();
}

void ArrangementWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layout comes first because UpdateScrollBars reads the editor box's new size.
  LayoutChildren();
  UpdateScrollBars();
}

void ArrangementWindow::RepaintPositionBar() {
  if (positionBar) positionBar->update();
  if (markerRuler) markerRuler->update();
}

void ArrangementWindow::RepaintTrackColumn() {
  if (QWidget* column = TrackColumnWindow()) column->update();
}

// Compares the song's extent with the editor box, one direction at a time. It reads the stored
// offsets, so callers that change zoom, height or scroll must store the new offset before calling
// it.
void ArrangementWindow::UpdateScrollBars() {
  CSong& song = context.song;
  const int w = editorBox->width();
  const int h = editorBox->height();
  const int cw = ContentWidth(song);
  const int ch = ContentHeight(song);

  if (w < cw) {
    SetScrollBar(horizontalBar, cw, w, -song.GetScrollX());
  } else {
    // Everything fits: extent and page are equal, which leaves nothing to scroll, and an offset
    // left from a larger zoom is dropped so that the start of the song is visible again.
    SetScrollBar(horizontalBar, cw, cw, 0);
    song.SetScrollX(0);
    editorBox->update();
    RepaintPositionBar();
  }
  if (h < ch) {
    SetScrollBar(verticalBar, ch, h, -song.GetScrollY());
  } else {
    SetScrollBar(verticalBar, ch, ch, 0);
    song.SetScrollY(0);
    editorBox->update();
    RepaintTrackColumn();
  }
}

void ArrangementWindow::Scroll(Qt::Orientation orientation, ScrollCode code) {
  CSong& song = context.song;
  const bool horizontal = orientation == Qt::Horizontal;
  QScrollBar* bar = horizontal ? horizontalBar : verticalBar;
  const int line = horizontal ? kHorizontalLineStep : kVerticalLineStep;
  int position = SteppedPosition(*bar, code, line);
  // The view may go up to the end of the range, past the last full page the bar can show.
  const int maximum = (horizontal ? ContentWidth(song) : ContentHeight(song)) - 1;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  position = std::clamp(position, 0, std::max(0, maximum));
  // setValue, not setSliderPosition: it sets the bar without triggering another action.
  bar->setValue(position);
  if (horizontal) {
    // Position 40 is stored as -40, which puts tick 0 at x = 10 - 40 = -30.
    song.SetScrollX(-position);
    editorBox->update();
    RepaintPositionBar();
  } else {
    song.SetScrollY(-position);
    editorBox->update();
    RepaintTrackColumn();
  }
}

void ArrangementWindow::wheelEvent(QWheelEvent* event) {
  // The counter is a member because it has to last from one wheel event to the next. Zooming goes
  // through ChangeZoom, so it has the same limits and repaints as the buttons.
  ScrollAndZoomByWheel(*this, wheel, event, [this](int sign) { ChangeZoom(sign * kZoomStep); });
}

void ArrangementWindow::ChangeZoom(int delta) {
  CSong& song = context.song;
  editorBox->setFocus(Qt::OtherFocusReason);
  const int oldZoom = song.GetZoom();
  song.ChangeZoom(delta);
  // Read back rather than computed, since the song limits the zoom and may not take the whole
  // delta.
  const int newZoom = song.GetZoom();
  // Scaling the offset keeps about the same music at the left edge: from zoom 20 to 25, an offset
  // of -400 becomes 25 × -400 / 20 = -500.
  song.SetScrollX(newZoom * song.GetScrollX() / oldZoom);
  editorBox->update();
  RepaintPositionBar();
  UpdateScrollBars();
}

int ArrangementWindow::ZoomToFitWidth(int64_t lastTick, int ticksPerQuarter, int width) {
  constexpr int kMaximumZoom = 25;
  // Tick 0 is 10 pixels in; 10 more to spare, so the last sequence's end is seen inside the box.
  const int64_t room = std::max(1, width - 20);
  // An empty song gets the largest zoom; this test also keeps the division below from meeting a
  // zero.
  if (lastTick <= 0 || ticksPerQuarter <= 0) return kMaximumZoom;
  // Rounding down keeps the end inside: a width of 820 leaves 800 pixels, and 48000 ticks at 480
  // per quarter give 800 × 480 / 48000 = 8. A song too long even for zoom 1 still gets 1 and has
  // to be scrolled.
  return static_cast<int>(std::clamp<int64_t>(room * ticksPerQuarter / lastTick, 1, kMaximumZoom));
}

void ArrangementWindow::ZoomToFit() {
  CSong& song = context.song;
  int64_t last = 0;
  // The whole list is scanned, so the result does not depend on the order of the sequences.
  for (const CSequence* sequence = song.GetLists()->sequenceHead; sequence != nullptr; sequence = sequence->next)
    last = std::max<int64_t>(last, sequence->endTick);
  if (last == 0) last = song.GetSongEnd();
  const int zoom = ZoomToFitWidth(last, song.GetTicksPerQuarter(), editorBox->width());
  editorBox->setFocus(Qt::OtherFocusReason);
  // The song takes a difference, not a zoom, hence the subtraction.
  song.ChangeZoom(zoom - song.GetZoom());
  song.SetScrollX(0);
  editorBox->update();
  RepaintPositionBar();
  UpdateScrollBars();
}

void ArrangementWindow::ChangeTrackHeight(int delta) {
  CSong& song = context.song;
  editorBox->setFocus(Qt::OtherFocusReason);
  const int oldHeight = song.GetTrackHeight();
  song.ChangeTrackHeight(delta);
  const int newHeight = song.GetTrackHeight();
  // The same rescaling as for the zoom, here keeping the same lane at the top: from 40 to 45
  // pixels, an offset of -80 (two lanes) becomes -90.
  song.SetScrollY(newHeight * song.GetScrollY() / oldHeight);
  editorBox->update();
  RepaintTrackColumn();
  UpdateScrollBars();
}

// Does not ask for the track column itself; a caller that changed the tracks calls
// RepaintTrackColumn as well.
void ArrangementWindow::Refresh() {
  editorBox->update();
  RepaintPositionBar();
  UpdateScrollBars();
}

void ArrangementWindow::SetActivated(bool active) {
  // The frame enables and grays " Afficher grille " and " Fond blanc " on the same activation.
  if (active) editorBox->setFocus(Qt::ActiveWindowFocusReason);
}

bool ArrangementWindow::event(QEvent* event) {
  if (event->type() == kRefreshEvent) {
    Refresh();
    return true;
  }
  return QWidget::event(event);
}

void ArrangementWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The editor box's frame (the track column and the position bar draw their own).
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width and height, so
  // the rectangle is shrunk to keep the line inside.
  if (!editorBorder.isEmpty()) painter.drawRect(editorBorder.adjusted(0, 0, -1, -1));

  // Tool palette: the frame, the normal pictures, the selected tool's picture on green.
  painter.setPen(kPaletteFrameColour);
  painter.drawRect(kPaletteFrame.adjusted(0, 0, -1, -1));
  const QPixmap palette = ToolPalettePixmap(context.handles);
  painter.drawPixmap(QPoint(kToolButtonLeft, kToolButtonTop), palette, QRect(0, 0, 28, 136));
  const int tool = view->currentTool;
  if (tool >= 0 && tool < kArrangementToolCount) {
    // Painted over the normal picture just drawn, so it has to come second. The row in the palette
    // picture is the tool's number.
    painter.drawPixmap(ToolButtonRect(tool).topLeft(), palette,
                       QRect(kToolSelectedColumnX, kToolPictureSize * tool, kToolPictureSize,
                             kToolPictureSize));
  }
}

void ArrangementWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  // A left click beside the buttons changes nothing.
  for (int tool = 0; tool < kArrangementToolCount; ++tool) {
    if (ToolButtonRect(tool).contains(point)) {
      SelectTool(tool);
      return;
    }
  }
}

void ArrangementWindow::closeEvent(QCloseEvent* event) {
  // The number must be read now: once the close is accepted the client renumbers its children.
  view->childId = MdiChildId(this);
  QWidget::closeEvent(event);
}

ArrangementWindow* TheArrangementWindow(const ShellHandles& handles) {
  // The cast of a null handle gives null, so a closed window needs no separate test.
  return qobject_cast<ArrangementWindow*>(handles.arrangementWindow.data());
}

ArrangementWindow* OpenArrangementWindow(QMdiArea* client, const WindowContext& context) {
  if (auto* open = qobject_cast<ArrangementWindow*>(context.handles.arrangementWindow.data())) {
    ActivateMdiChild(client, open);
    // Opened again after an import or a reset: the song under it may hold other sequences.
    open->Refresh();
    open->RepaintTrackColumn();
    return open;
  }
  if (!client) return nullptr;
  auto record = std::make_unique<ArrangementView>();
  // The column must be in the record before the window is built, because the window's constructor
  // creates the column's widget.
  record->column = std::make_unique<TrackColumn>(context);
  auto* window = new ArrangementWindow(std::move(record), nullptr, context);
  // Registered before the child is added, so code that runs during the adding already finds the
  // window.
  context.handles.arrangementWindow = window;
  LinkMdiSong(client, context.song);
  QMdiSubWindow* child = AddMdiChild(client, window);
  if (!child) {
    // The destructor clears the handle set above, so a failed opening leaves no window registered.
    delete window;
    return nullptr;
  }
  // The window is the connection's context object, so the lambda stops being called once it is
  // destroyed. The QPointer turns null if the child goes first, instead of leaving an old address
  // to compare.
  QObject::connect(client, &QMdiArea::subWindowActivated, window,
                   [window, child = QPointer<QMdiSubWindow>(child)](QMdiSubWindow* activated) {
                     // No child at all: the program lost the focus, the current child stays.
                     if (activated != nullptr) window->SetActivated(activated == child);
                   });
  // An activation that happened while the child was being added came before the connection, so it
  // is applied by hand.
  if (client->activeSubWindow() == child) window->SetActivated(true);
  window->update();
  return window;
}

void RefreshArrangementWindow(const ShellHandles& handles) { SendRefresh(TheArrangementWindow(handles)); }
