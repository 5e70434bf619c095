/*
 * Builds the piano-roll editor window around one view record that the keyboard column, grid, lanes
 * and position bar share by reference. Scrolling and zooming write offsetX, offsetY and
 * pixelsPerQuarter into that record, and the children then repaint from it, so the record must
 * stay alive as long as they read it. Layout comes first and the scroll bars after it, because
 * their ranges depend on the grid's size as well as on the sequence's span and the zoom. Opening
 * stores the window's number in the sequence, which lets a second request find the same window;
 * closing reads the number again and the destructor clears it.
 */
#include "views/editors/matrix_editor.h"

#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/midi_engine.h"
#include "model/sequence.h"
#include "model/song.h"
#include "resources/piano_keyboard_picture.h"
#include "ui/commands.h"
#include "ui/mdi_client.h"
#include "ui/platform_services.h"
#include "ui/shell_handles.h"
#include "ui/text_encoding.h"
#include "views/arrangement/position_bar_ex.h"
#include "views/editors/matrix_box.h"
#include "views/editors/controller_lane_panel.h"
#include "views/editors/velocity_lane.h"

namespace {

const QColor kEditorBackground(192, 192, 192);
constexpr int kBandHeight = 120;
constexpr int kOctaveBands = 10;
// Up to this x a click is resolved by the twelve equal semitone rows; right of it, by the taller
// white keys.
constexpr int kBlackKeyZoneRight = 40;
constexpr int kWhiteKeyHeight = 17;
constexpr int kLabelX = 42;
constexpr int kLabelRow = 104;
constexpr int kInitialZoom = 100;
// offsetY is the y of the top of pitch 119's row, so -400 with ten-pixel rows hides 40 rows and
// puts pitch 79 at the top of the grid.
constexpr int kInitialOffsetY = -400;
// Semitone of each 17-pixel white key from the top of a band; the band's last row is C too.
constexpr int kWhiteKeySemitones[8] = {11, 9, 7, 5, 4, 2, 0, 0};

// Bitmap 103 wins when it is loaded. The drawn picture is made at the first call that needs it and
// kept for the later ones.
QPixmap KeyboardPixmap(const ShellHandles& handles) {
  const QPixmap& loaded = handles.Bitmap(103);
  if (!loaded.isNull()) return loaded;
  static const QPixmap own = QPixmap::fromImage(MakePianoKeyboardPicture());
  return own;
}

// Half the int range is the limit so that two clamped values can still be added or subtracted
// without overflow, as the scroll position does with -startPx - offsetX.
int ClampToInt(int64_t value) {
  constexpr int64_t kFar = std::numeric_limits<int>::max() / 2;
  return static_cast<int>(std::clamp<int64_t>(value, -kFar, kFar));
}

// Compares addresses only and never reads through the pointer it is given, so it can be asked
// about a sequence that has left the list.
bool SequenceInSong(const CSong& song, const CSequence* sequence) {
  for (const CSequence* s = song.GetLists()->sequenceHead; s; s = s->next) {
    if (s == sequence) return true;
  }
  return false;
}

// The rectangle one pixel larger on every side: the border drawn around a bordered child.
QRect BorderOf(const QWidget* child) { return child->geometry().adjusted(-1, -1, 0, 0); }

}  // namespace

// ---- Keyboard column -------------------------------------------------------------------------

PianoKeyboard::PianoKeyboard(MatrixView& record, const WindowContext& context, QWidget* parent)
    : QWidget(parent), view(record), song(context.song), engine(context.engine), handles(context.handles) {
  setObjectName(QStringLiteral("KeyboardBoxClass32"));
  setProperty("childId", kMatrixChildKeyboard);
  setCursor(Qt::PointingHandCursor);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  // The white fill shows wherever the key pictures do not reach, such as below the last band.
  setAutoFillBackground(true);
}

// Returns the pitch under a point, or -1 outside the keys. With offsetY -400, a click at y 0 gives
// d 400, band 3, octave 6 and row 40: the left zone yields semitone 11 - 4 = 7, and so does white
// key 40 / 17 = 2, both pitch 79. One pixel above the top band, d is -1, band -1 and row 119,
// which is pitch 120.
int PianoKeyboard::KeyAt(QPoint point) const {
  const int d = point.y() - view.offsetY;
  if (d < -MatrixEditor::kAboveTopBand) return -1;
  // Rounded down, so that the rows above the top band count as octave 10 (pitches 120–127).
  const int band = d >= 0 ? d / kBandHeight : -((-d + kBandHeight - 1) / kBandHeight);
  const int octave = 9 - band;
  // Below the tenth band there are no pitches left: band 10 would be octave -1.
  if (octave < 0) return -1;
  const int row = d - band * kBandHeight;
  // Row is 0 to 119 here, so the white key index reaches 7 at most (119 / 17), the last entry of
  // the table.
  const int semitone =
      point.x() <= kBlackKeyZoneRight ? 11 - row / MatrixBox::kRowHeight : kWhiteKeySemitones[row / kWhiteKeyHeight];
  return octave * 12 + semitone;
}

void PianoKeyboard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap picture = KeyboardPixmap(handles);
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::TransparentMode);
  // From the band above the top one, whose lower rows hold pitches 120–127.
  for (int i = -1; i < kOctaveBands && view.offsetY + kBandHeight * i < height(); ++i) {
    const int top = view.offsetY + kBandHeight * i;
    painter.drawPixmap(0, top, picture);
    // The label sits on the band's lowest white key. Band 4 holds pitches 60 to 71, so pitch 60
    // reads "c 3" and pitch 0, in band 9, reads "c -2".
    painter.drawText(QRect(kLabelX, top + kLabelRow, width(), kBandHeight), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("c %1").arg(7 - i));
  }
}

void PianoKeyboard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The press grabs the pointer until the release, so the note off always arrives here.
  const int key = KeyAt(event->position().toPoint());
  // Without a sequence there is no track to take the preview's channel from.
  if (key < 0 || view.sequence == nullptr) return;
  engine.PreviewNoteOn(song.GetTrackChannel(view.sequence->track), key);
  // The key also selects the sequence's notes of that pitch, which changes their shade in the
  // grid; the signal below has the editor repaint it.
  song.SelectNotesOfPitch(key, view.sequence);
  emit RefreshRequested();
}

void PianoKeyboard::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click sounds nothing; its release still ends the note.
  event->accept();
}

void PianoKeyboard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  engine.PreviewNoteOff();
}

// ---- Editor window ---------------------------------------------------------------------------

MatrixEditor::MatrixEditor(std::unique_ptr<MatrixView> record, const WindowContext& context, QWidget* parent)
    : QWidget(parent), view(std::move(record)), song(context.song), engine(context.engine), handles(context.handles) {
  setObjectName(QStringLiteral("MdiEditorClass"));
  // A record without a sequence gives an empty name. Names are held as Windows-1252 bytes, hence
  // the conversion for the title.
  const char* name = view->sequence ? view->sequence->name : "";
  setWindowTitle(QStringLiteral("Editeur: ") + FromWindows1252(name));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kEditorBackground);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);

  keyboard = new PianoKeyboard(*view, context, this);
  box = new MatrixBox(*view, context, this);
  velocityLane = new VelocityLane(*view, song, box, this);
  velocityLane->setProperty("childId", kMatrixChildVelocityLane);
  controllerLanes = new ControllerLanePanel(*view, song, box, kVelocityLaneHeight, this);
  // The panel's rectangle starts at the same height as the velocity lane and spans its width, so
  // it has to lie beneath or it would cover the lane.
  controllerLanes->stackUnder(velocityLane);
  connect(controllerLanes, &ControllerLanePanel::LanesChanged, this, &MatrixEditor::LayoutChildren);
  connect(controllerLanes, &ControllerLanePanel::SequenceEdited, box, qOverload<>(&QWidget::update));
  positionBar = new MatrixPositionBar(this, context, view.get());

  gridList = new QComboBox(this);
  gridList->setObjectName(QStringLiteral("Combobox"));
  gridList->setProperty("childId", kMatrixChildGridList);
  for (const int division : {1, 2, 4, 8, 16, 32, 64}) gridList->addItem(QStringLiteral(" %1").arg(division));
  // After the straight values their triplets (T) and dotted values (.): entry 7 × feel + exponent.
  for (const char* feel : {"T", "."}) {
    for (const int division : {1, 2, 4, 8, 16, 32, 64}) gridList->addItem(QStringLiteral(" %1%2").arg(division).arg(QLatin1String(feel)));
  }
  // Feel 1 with exponent 3 selects entry 10, " 8T". The feel is clamped so that the index stays
  // within the three groups of seven.
  gridList->setCurrentIndex(std::clamp(song.noteGridFeel, 0, 2) * 7 + song.GetNoteGrid());
  gridList->setGeometry(60, 5, 50, gridList->sizeHint().height());
  // Connected only after the list is filled and set: adding the first item and choosing the entry
  // both change the index, and would otherwise overwrite the song's grid.
  connect(gridList, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    // Undoes the index: entry 10 gives exponent 10 % 7 = 3 and feel 10 / 7 = 1.
    song.SetNoteGrid(index % 7);
    song.noteGridFeel = index / 7;
  });
  // The snap switch: off, notes move and grow by the tick (as they do with Shift held).
  snapSwitch = new QCheckBox(QStringLiteral("Grille"), this);
  snapSwitch->setObjectName(QStringLiteral("GridSnap"));
  snapSwitch->setFocusPolicy(Qt::NoFocus);
  snapSwitch->setChecked(song.noteGridSnap != 0);
  snapSwitch->setGeometry(2, 5, 57, gridList->sizeHint().height());
  connect(snapSwitch, &QCheckBox::toggled, this, [this](bool on) { song.noteGridSnap = on ? 1 : 0; });

  horizontalBar = MakeScrollBar(this, Qt::Horizontal, kHorizontalLine, kMatrixChildHorizontalBar,
                                [this](ScrollCode code) { Scroll(Qt::Horizontal, code); });
  verticalBar = MakeScrollBar(this, Qt::Vertical, kVerticalLine, kMatrixChildVerticalBar,
                              [this](ScrollCode code) { Scroll(Qt::Vertical, code); });
  for (auto [id, text, direction] : {std::tuple{kMatrixChildZoomOut, "-", -1}, std::tuple{kMatrixChildZoomIn, "+", 1}}) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    // LayoutChildren finds the two buttons again by this id.
    button->setProperty("childId", id);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(0, 0, 0, 0);
    // The init capture copies the value, since a structured binding cannot be captured by name
    // before C++20.
    connect(button, &QPushButton::clicked, this, [this, direction = direction] { ChangeZoom(direction); });
  }
  for (QWidget* child : {static_cast<QWidget*>(keyboard), static_cast<QWidget*>(box),
                         static_cast<QWidget*>(positionBar), static_cast<QWidget*>(horizontalBar),
                         static_cast<QWidget*>(verticalBar)}) {
    child->setGeometry(0, 0, 0, 0);
  }
  connect(keyboard, &PianoKeyboard::RefreshRequested, this, [this] { SendRefresh(this); });
  // A moved or resized sequence changes both the scroll range and the start the offsets are
  // measured from, so a repaint of the grid alone would not do.
  connect(box, &MatrixBox::SpanChanged, this, &MatrixEditor::Refresh);
  connect(box, &MatrixBox::PageRightRequested, this,
          [this] { Scroll(Qt::Horizontal, ScrollCode::PageForward); });
}

MatrixEditor::~MatrixEditor() {
  // A window destroyed without a close request has no number: nothing to renumber then.
  if (childId >= kFirstMdiChildId) song.OnEditorClosed(childId);
  // A sequence being deleted has already left the list and is freed after this window.
  if (view->sequence != nullptr && SequenceInSong(song, view->sequence)) view->sequence->matrixWindowId = 0;
  // The children read the view state: they go first.
  delete box;
  delete keyboard;
  delete positionBar;
}

// Looks at direct children only and returns null when none has the id, which the place helper in
// LayoutChildren accepts.
QWidget* MatrixEditor::Child(int id) const {
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->property("childId").toInt() == id) return child;
  }
  return nullptr;
}

// Distance from tick 0 to the sequence's start at the current zoom: tick 1920 at 480 ticks and 100
// pixels per quarter is 400. The product is taken in 64 bits before the division.
int MatrixEditor::StartPixels() const {
  const int ppq = std::max(1, song.GetTicksPerQuarter());
  const int start = view->sequence ? view->sequence->startTick : 0;
  return ClampToInt(int64_t{view->pixelsPerQuarter} * start / ppq);
}

// The sequence's length plus four empty quarters and ten pixels. 7680 ticks at 480 per quarter and
// zoom 100 give 1600 + 400 + 10 = 2010.
int MatrixEditor::ContentWidth() const {
  const int ppq = std::max(1, song.GetTicksPerQuarter());
  const int64_t length = view->sequence ? int64_t{view->sequence->endTick} - view->sequence->startTick : 0;
  return ClampToInt(length * view->pixelsPerQuarter / ppq + 4 * int64_t{view->pixelsPerQuarter} + 10);
}

void MatrixEditor::LayoutChildren() {
  const int w = width();
  const int h = height();
  // Bordered children: the widget is the client area one pixel inside the given rectangle.
  auto placeBordered = [](QWidget* child, int left, int top, int width, int height) {
    // A window smaller than its fixed parts yields negative sizes, which become zero here.
    child->setGeometry(left + 1, top + 1, std::max(0, width - 2), std::max(0, height - 2));
  };
  auto place = [](QWidget* child, int left, int top, int width, int height) {
    if (child) child->setGeometry(left, top, std::max(0, width), std::max(0, height));
  };
  // The velocity lane takes the bottom of the grid's height, under the grid itself.
  const int gridHeight = h - 51 - kVelocityLaneHeight - controllerLanes->LanesHeight();
  // Columns meet at x 115 (50 + 65), and the grid's width of w - 131 leaves 16 pixels at the right
  // for the vertical bar. The 51 taken from the height is the 35 above the grid and the 16 of the
  // horizontal bar.
  placeBordered(keyboard, 50, 35, 65, gridHeight);
  placeBordered(box, 115, 35, w - 131, gridHeight);
  placeBordered(velocityLane, 115, 35 + gridHeight, w - 131, kVelocityLaneHeight);
  // The controller lanes under it, their lists under the keyboard column.
  place(controllerLanes, 50, 35 + gridHeight, w - 66, kVelocityLaneHeight + controllerLanes->LanesHeight());
  place(positionBar, 115, 0, w - 131, 35);
  // Reads the box's width and height, so it must come after the box has been placed.
  UpdateScrollBars();
  place(horizontalBar, 0, h - 16, w - 48, 16);
  place(Child(kMatrixChildZoomOut), w - 48, h - 16, 16, 16);
  place(Child(kMatrixChildZoomIn), w - 32, h - 16, 16, 16);
  place(verticalBar, w - 16, 0, 16, h - 16);
  UpdateScrollBars();
  // The borders are painted on the editor itself, outside the children, so moving the children
  // does not redraw them.
  update();
}

void MatrixEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutChildren();
}

void MatrixEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  for (const QWidget* child :
       {static_cast<QWidget*>(keyboard), static_cast<QWidget*>(box), static_cast<QWidget*>(velocityLane)}) {
    // drawRect covers one pixel more than the rectangle's width: a child on columns 116 to 125
    // gets a border on columns 115 and 126.
    const QRect border = BorderOf(child);
    // A child of zero width or height has a border rectangle of size 1 in that direction and is
    // skipped.
    if (border.width() > 1 && border.height() > 1) painter.drawRect(border);
  }
}

// Brings the bars in line with the view. While the content is larger than the grid the offsets are
// kept and the bar follows them; once it fits, the offset is reset to the start and the bar has
// nothing to scroll.
void MatrixEditor::UpdateScrollBars() {
  const int w = box->width();
  const int h = box->height();
  const int startPx = StartPixels();
  const int content = ContentWidth();
  if (w < content) {
    // The position counts from the sequence's start, not from tick 0: a start at 400 pixels and
    // offsetX -650 give 250.
    SetScrollBar(horizontalBar, content, w, -startPx - view->offsetX);
  } else {
    view->offsetX = -startPx;
    SetScrollBar(horizontalBar, content, content, 0);
    box->update();
    positionBar->update();
  }
  if (h < kContentHeight) {
    SetScrollBar(verticalBar, kContentHeight, h, kAboveTopBand - view->offsetY);
  } else {
    // Position 0 leaves this much room above the top band for pitches 120 to 127.
    view->offsetY = kAboveTopBand;
    SetScrollBar(verticalBar, kContentHeight, kContentHeight, 0);
    keyboard->update();
    box->update();
  }
}

// Turns one scroll step into a new offset, the reverse of what UpdateScrollBars computes. The grid
// also comes here to page right during playback.
void MatrixEditor::Scroll(Qt::Orientation orientation, ScrollCode code) {
  const bool horizontal = orientation == Qt::Horizontal;
  QScrollBar* bar = horizontal ? horizontalBar : verticalBar;
  const int line = horizontal ? kHorizontalLine : kVerticalLine;
  int position = SteppedPosition(*bar, code, line);
  // The view may go up to the end of the range, past the last full page the bar can show.
  const int maximum = (horizontal ? ContentWidth() : kContentHeight) - 1;
  position = std::clamp(position, 0, std::max(0, maximum));
  // The bar limits the value to its own maximum, while the offset below is taken from position, so
  // the two may differ near the end.
  bar->setValue(position);
  if (horizontal) {
    view->offsetX = -position - StartPixels();
    box->update();
    positionBar->update();
  } else {
    view->offsetY = kAboveTopBand - position;
    box->update();
    keyboard->update();
  }
}

void MatrixEditor::wheelEvent(QWheelEvent* event) {
  ScrollAndZoomByWheel(*this, wheel, event, [this](int sign) { ChangeZoom(sign); });
}

void MatrixEditor::ChangeZoom(int direction) {
  // Keys such as Delete and the arrows go on working on the grid after a zoom by button or wheel.
  box->setFocus(Qt::OtherFocusReason);
  const int oldZoom = view->pixelsPerQuarter;
  const int newZoom = std::clamp(oldZoom + direction * kZoomStep, kMinimumZoom, kMaximumZoom);
  view->pixelsPerQuarter = newZoom;
  // Scaling the offset with the zoom keeps the same tick at the left edge, apart from the fixed
  // margin and rounding: at double the zoom, -400 becomes -800. At a zoom limit both values are
  // equal and the offset stays.
  if (oldZoom > 0) view->offsetX = ClampToInt(int64_t{newZoom} * view->offsetX / oldZoom);
  box->update();
  positionBar->update();
  // Comes after the zoom and the offset are both set, since it reads them, and it moves the view
  // back to the start if the content now fits.
  UpdateScrollBars();
}

void MatrixEditor::Refresh() {
  box->update();
  positionBar->update();
  UpdateScrollBars();
}

// Requests to refresh arrive as a custom event and are consumed here; the rest goes to QWidget.
bool MatrixEditor::event(QEvent* event) {
  if (event->type() == kRefreshEvent) {
    Refresh();
    return true;
  }
  return QWidget::event(event);
}

void MatrixEditor::closeEvent(QCloseEvent* event) {
  // Set first: the size change of closing a maximised child must not clear childrenMaximized.
  view->closing = 1;
  // The number must be read now: once the close is accepted the client renumbers its children.
  childId = MdiChildId(this);
  QWidget::closeEvent(event);
}

// ---- Opening ---------------------------------------------------------------------------------

MatrixEditor* OpenMatrixEditor(QMdiArea* client, const WindowContext& context) {
  CSong& song = context.song;
  CMidiEngine& engine = context.engine;
  CSequence* sequence = song.FirstSelectedSequence();
  if (sequence == nullptr) {
    ShowProgramMessage(context.handles.frame.data(),
                       QStringLiteral(" Séléctionner une séquence avant d'ouvrir la   \n fenêtre éditeur . "));
    return nullptr;
  }
  if (!client) return nullptr;
  // The stored number alone is not enough: if no child has it, or the child is another kind of
  // window, control falls through and a new editor is opened.
  if (sequence->matrixWindowId != 0) {
    if (QMdiSubWindow* open = FindMdiChild(client, sequence->matrixWindowId)) {
      if (auto* editor = qobject_cast<MatrixEditor*>(open->widget())) {
        client->setActiveSubWindow(open);
        return editor;
      }
    }
  }
  auto record = std::make_unique<MatrixView>();
  record->sequence = sequence;
  record->pixelsPerQuarter = kInitialZoom;
  record->offsetY = kInitialOffsetY;
  // Puts the sequence's start at the left edge. A start at tick 1920 with 480 ticks per quarter
  // gives -400, and the grid then draws that tick at x 10, its margin.
  record->offsetX = -static_cast<int32_t>(int64_t{sequence->startTick} * kInitialZoom /
                                          std::max(1, song.GetTicksPerQuarter()));
  record->closing = 0;
  auto* editor = new MatrixEditor(std::move(record), context);
  LinkMdiSong(client, context.song);
  QMdiSubWindow* child = AddMdiChild(client, editor);
  if (!child) {
    // The editor was made without a parent, so nothing else would delete it when no child window
    // was created.
    delete editor;
    return nullptr;
  }
  // The number can be read only once the editor sits in a child window.
  sequence->matrixWindowId = MdiChildId(editor);
  // With the editor as context, the connection ends when the editor is destroyed. The null test
  // matters because a cleared QPointer would equal a null activated window.
  QObject::connect(client, &QMdiArea::subWindowActivated, editor,
                   [editor, child = QPointer<QMdiSubWindow>(child)](QMdiSubWindow* activated) {
                     if (activated != nullptr && activated == child) editor->Box()->setFocus(Qt::ActiveWindowFocusReason);
                   });
  // The child may already have become active while it was being added, before the connection
  // existed, so the focus is also set directly.
  if (client->activeSubWindow() == child) editor->Box()->setFocus(Qt::ActiveWindowFocusReason);
  return editor;
}
