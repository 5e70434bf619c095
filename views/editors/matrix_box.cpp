#include "views/editors/matrix_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <limits>

#include "engine/midi_engine.h"
#include "model/events.h"
#include "model/sequence.h"
#include "model/song.h"
#include "ui/platform_services.h"
#include "ui/shell_handles.h"
#include "ui/view_options.h"
#include "ui/view_pace.h"
#include "views/editors/note_shade.h"
#include "views/editors/matrix_velocity_keys.h"
#include "views/editors/matrix_note_cursor.h"
#include "views/editors/matrix_view.h"
#include "views/editors/note_drag.h"

namespace {

const QColor kBeatGrey(164, 164, 164);
const QColor kSixteenthGrey(194, 194, 194);
const QColor kCursorColour(127, 127, 0);

// Light grey rows of an octave band, on the borders of the keyboard's white keys.
constexpr int kWhiteKeyRows[6] = {15, 34, 54, 70, 85, 104};
// This row is also among the grey ones; PaintHorizontalLines draws it again in black.
constexpr int kEFBorderRow = 70;
constexpr int kSixteenthsPerWhole = 16;
constexpr int kHiddenSixteenthZoom = 20;  // at this zoom and below sixteenths are not drawn

// Sixteenths in one beat of a signature whose denominator is 2^exponent (0 past sixteenths).
int SixteenthsPerBeat(int exponent) { return exponent < 0 || exponent > 4 ? 0 : kSixteenthsPerWhole >> exponent; }

// MatrixRect's right and bottom are exclusive while QRect's corner points are inclusive, hence the
// -1: left 10 and right 14 give a width of 4. ToMatrixRect is the exact inverse, which TimerTick
// needs when it compares the stored strip with the new one.
QRect StripRect(const MatrixRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
MatrixRect ToMatrixRect(const QRect& r) { return MatrixRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

MatrixDragState& TheMatrixDragState() {
  static MatrixDragState state;
  return state;
}

MatrixBox::MatrixBox(MatrixView& record, const WindowContext& context, QWidget* parent)
    : QWidget(parent), view(record), song(context.song), engine(context.engine), handles(context.handles) {
  setObjectName(QStringLiteral("MatrixBoxClass32"));
  setProperty("childId", kChildId);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint fills everything
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);  // a drag whose button came up elsewhere ends at the next move
  new MatrixVelocityKeys(this);
  new MatrixNoteCursor(this);
  setCursor(Qt::ArrowCursor);
  const int left = CursorLeft() + 1;
  view.cursorStrip = MatrixRect{left, 0, left + 3, height()};
  pollTimer.setTimerType(Qt::PreciseTimer);
  pollTimer.setInterval(kTimerPeriodMs);
  connect(&pollTimer, &QTimer::timeout, this, &MatrixBox::TimerTick);
  ViewPace::Instance().Add(&pollTimer, [this] { TimerTick(); });
  if (view.sequence != nullptr) {
    spanStart = view.sequence->startTick;
    spanEnd = view.sequence->endTick;
  }
}

MatrixBox::~MatrixBox() {
  // The remembered note may belong to this box's sequence: no later move may touch it.
  TheMatrixDragState() = MatrixDragState{};
}

int MatrixBox::TickToX(int64_t tick) const {
  const int ppq = std::max(1, song.GetTicksPerQuarter());
  const int64_t x = int64_t{view.offsetX} + tick * view.pixelsPerQuarter / ppq + kMargin;
  constexpr int64_t kFar = std::numeric_limits<int>::max() / 4;
  return static_cast<int>(std::clamp<int64_t>(x, -kFar, kFar));
}

int MatrixBox::CursorLeft() const { return TickToX(engine.positionTick.load()) - 2; }

void MatrixBox::TimerTick() {
  // The arrangement moves and resizes sequences without telling their editors.
  if (view.sequence != nullptr && (view.sequence->startTick != spanStart || view.sequence->endTick != spanEnd)) {
    spanStart = view.sequence->startTick;
    spanEnd = view.sequence->endTick;
    update();
    emit SpanChanged();
  }
  const int w = width();
  const int h = height();
  const int left = CursorLeft();
  const int64_t position = engine.positionTick.load();
  if (left > w - 1 && parentWidget() != nullptr && engine.playing.load() != 0 && view.sequence != nullptr &&
      position < view.sequence->endTick && FollowsPlayback()) {
    emit PageRightRequested();
    view.cursorStrip = MatrixRect{0, 0, w, h};
    return;
  }
  const QRect strip(left, 0, 4, h);
  const QRect kept = StripRect(view.cursorStrip);
  if (strip == kept) return;
  update(strip.united(kept));
  view.cursorStrip = ToMatrixRect(strip);
}

void MatrixBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(rect(), Qt::white);
  PaintVerticalLines(painter);
  PaintHorizontalLines(painter);
  PaintNotes(painter, event->rect());
  PaintPlayCursor(painter);
}

void WalkMatrixLines(const CSong& song, int offsetX, int zoom, int right,
                     const std::function<void(int, MatrixLineKind)>& visit) {
  if (zoom <= 0) return;
  const int ppq = song.GetTicksPerQuarter();
  const float step = static_cast<float>(zoom) / 4.0f;
  int beatsLeft = 0;
  int sixteenthsLeft = 0;
  int perBeat = 4;
  for (int64_t i = 0;; ++i) {
    const float offset = static_cast<float>(i) * step;
    const int64_t x = static_cast<int64_t>(offset) + offsetX + MatrixBox::kMargin;
    if (x >= right) break;
    if (beatsLeft <= 0 && sixteenthsLeft <= 0) {
      uint8_t signature[4] = {4, 2, 24, 8};
      const int tick = static_cast<int>(static_cast<double>(ppq) * static_cast<double>(offset) / zoom);
      song.GetTimeSignatureAt(tick, signature);
      perBeat = SixteenthsPerBeat(signature[1]);
      beatsLeft = signature[0] - 1;
      sixteenthsLeft = perBeat - 1;
      if (x >= 0) {
        visit(static_cast<int>(x), MatrixLineKind::Bar);
        continue;
      }
      // Left of the client: jump to the bar start m bars on when it is still left of the
      // client and before the next signature in this walk's arithmetic, so that every line
      // and look-up stepped over would have been invisible and the same.
      const int64_t barSteps = int64_t{std::max<int>(signature[0], 1)} * std::max(perBeat, 1);
      const double nextSignature = song.NextSignatureTick(tick);
      auto canJump = [&](int64_t m) {
        const float jumped = static_cast<float>(i + m * barSteps) * step;
        if (static_cast<double>(jumped) + offsetX + MatrixBox::kMargin >= 0) return false;
        return static_cast<double>(ppq) * static_cast<double>(jumped) / zoom < nextSignature;
      };
      int64_t can = 0, cannot = 1;
      while (canJump(cannot)) {
        can = cannot;
        cannot *= 2;
      }
      while (cannot - can > 1) {
        const int64_t middle = can + (cannot - can) / 2;
        (canJump(middle) ? can : cannot) = middle;
      }
      if (can > 0) {
        i += can * barSteps - 1;  // the loop's increment lands on that bar start
        beatsLeft = 0;
        sixteenthsLeft = 0;
      }
      continue;
    }
    MatrixLineKind kind = MatrixLineKind::Sixteenth;
    if (sixteenthsLeft <= 0) {
      --beatsLeft;
      sixteenthsLeft = perBeat - 1;
      kind = MatrixLineKind::Beat;
    } else {
      --sixteenthsLeft;
    }
    if (x >= 0) visit(static_cast<int>(x), kind);
  }
}

void MatrixBox::PaintVerticalLines(QPainter& painter) {
  const int zoom = view.pixelsPerQuarter;
  const int bottom = height();
  const QPen barPen(Qt::black, 1);
  QPen beatPen(kBeatGrey, 1);
  beatPen.setDashPattern({1.0, 1.0});  // every other pixel
  const QPen sixteenthPen(kSixteenthGrey, 1);
  WalkMatrixLines(song, view.offsetX, zoom, width(), [&](int x, MatrixLineKind kind) {
    if (kind == MatrixLineKind::Sixteenth && zoom <= kHiddenSixteenthZoom) return;
    painter.setPen(kind == MatrixLineKind::Bar ? barPen : kind == MatrixLineKind::Beat ? beatPen : sixteenthPen);
    painter.drawLine(x, 0, x, bottom);
  });
}

void MatrixBox::PaintHorizontalLines(QPainter& painter) {
  const int right = width();
  const int bottom = height();
  // From the band above the top one when pitches 120–127 are in view.
  for (int64_t top = view.offsetY > 0 ? view.offsetY - kBandHeight : view.offsetY; top < bottom; top += kBandHeight) {
    const int y = static_cast<int>(top);
    painter.setPen(QPen(kSixteenthGrey, 1));
    for (const int row : kWhiteKeyRows) painter.drawLine(0, y + row, right, y + row);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, y, right, y);
    painter.drawLine(0, y + kEFBorderRow, right, y + kEFBorderRow);
  }
}

void MatrixBox::PaintNotes(QPainter& painter, const QRect& damaged) {
  if (view.sequence == nullptr) return;
  // Rows above and below the damaged area, and ticks left and right of it, are not drawn: a
  // cursor step repaints a strip a few pixels wide, not every note of a long sequence.
  const int ppq = std::max(1, song.GetTicksPerQuarter());
  int64_t firstVisibleTick = INT64_MIN, lastVisibleTick = INT64_MAX;
  if (view.pixelsPerQuarter > 0) {
    firstVisibleTick = (int64_t{damaged.left()} - view.offsetX - kMargin - 1) * ppq / view.pixelsPerQuarter - 1;
    lastVisibleTick = (int64_t{damaged.right()} - view.offsetX - kMargin + 1) * ppq / view.pixelsPerQuarter + 1;
  }
  for (const CObjectEvent* e = view.sequence->firstEvent; e; e = e->next) {
    if (e->tick > lastVisibleTick || e->GetStatus() != 0x90) continue;
    const auto* note = static_cast<const CObjectEventNote*>(e);
    if (note->endTick < firstVisibleTick) continue;
    const int top = view.offsetY + (kTopPitch - note->note) * kRowHeight + 1;
    if (top > damaged.bottom() || top + kRowHeight - 1 <= damaged.top()) continue;
    const int left = TickToX(note->tick);
    if (left > damaged.right()) continue;
    const int right = TickToX(note->endTick) - 1;  // exclusive
    if (right <= left || right <= damaged.left()) continue;
    painter.fillRect(QRect(left, top, right - left, kRowHeight - 1), NoteShade(note->velocity, note->selected != 0));
  }
}

void MatrixBox::PaintPlayCursor(QPainter& painter) {
  const int x = TickToX(engine.positionTick.load());
  painter.setPen(QPen(kCursorColour, 3, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(x, 0, x, height());
}

void MatrixBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QPoint at = event->position().toPoint();
  const SelectionMode mode = (event->modifiers() & Qt::ShiftModifier) ? SelectionMode::Add : SelectionMode::Replace;
  int part = 0;
  MatrixDragState& drag = TheMatrixDragState();
  drag.note = drag.pointer.SelectNoteAt(song, &view, at.x(), at.y(), mode, &part);
  if (part == 1 || part == 2) {
    // The whole drag is one step; it ends with the release.
    song.history.EndOpenSteps(song);
    song.history.BeginStep(song, part == 2 ? "Déplacer notes" : "Longueur notes");
    // A drag changes the selected notes' times and pitches only: those are kept, not the sequence.
    song.history.TouchSelectedNotes(view.sequence);
  }
  if (part == 1) {
    setCursor(Qt::PointingHandCursor);
    drag.resizing = 1;
  } else if (part == 2) {
    setCursor(handles.cursors[kCursorOpenHand]);
    drag.moving = 1;
  }
  update();
}

void MatrixBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is not a button press: it neither selects nor drags.
  event->accept();
}

void MatrixBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const bool held = (event->buttons() & Qt::LeftButton) != 0;
  MatrixDragState& drag = TheMatrixDragState();
  // Shift frees the drag from the grid for as long as it is held.
  song.freeDrag = (event->modifiers() & Qt::ShiftModifier) ? 1 : 0;
  if (held && drag.moving) {
    setCursor(handles.cursors[kCursorOpenHand]);
    if (drag.pointer.MoveSelectedNotes(song, &view, at.x(), at.y(), drag.note)) update();
  } else if (held && drag.resizing) {
    setCursor(Qt::PointingHandCursor);
    if (NoteDrag::ResizeSelectedNotes(song, &view, at.x(), drag.note)) update();
  } else if (drag.moving || drag.resizing) {
    setCursor(Qt::ArrowCursor);
    drag.moving = 0;
    drag.resizing = 0;
    song.history.EndOpenSteps(song);
  }
}

void MatrixBox::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  song.freeDrag = (event->modifiers() & Qt::ShiftModifier) ? 1 : 0;
  if (event->button() == Qt::LeftButton) {
    setCursor(Qt::ArrowCursor);
    TheMatrixDragState() = MatrixDragState{};
    song.history.EndOpenSteps(song);
  } else if (event->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    EditStepScope step(song, "Créer note");
    step.History().TouchSequence(view.sequence);
    if (NoteDrag::CreateNoteAt(song, &view, at.x(), at.y())) {
      update();
    } else {
      Platform().Beep();
    }
  } else {
    QWidget::mouseReleaseEvent(event);
  }
}

void MatrixBox::keyPressEvent(QKeyEvent* event) {
  // The arrows nudge the selection: Left/Right by the grid, Up/Down by a semitone, an octave
  // with Shift.
  const int octave = (event->modifiers() & Qt::ShiftModifier) ? 12 : 1;
  int gridSteps = 0;
  int semitones = 0;
  switch (event->key()) {
    case Qt::Key_Left: gridSteps = -1; break;
    case Qt::Key_Right: gridSteps = 1; break;
    case Qt::Key_Up: semitones = octave; break;
    case Qt::Key_Down: semitones = -octave; break;
    default: break;
  }
  if (gridSteps != 0 || semitones != 0) {
    EditStepScope step(song, "Déplacer notes");
    step.History().TouchSequence(view.sequence);
    if (song.NudgeSelected(view.sequence, gridSteps, semitones)) update();
    return;
  }
  if (event->key() != Qt::Key_Delete) {
    QWidget::keyPressEvent(event);
    return;
  }
  // The remembered note may be one of those deleted.
  TheMatrixDragState() = MatrixDragState{};
  EditStepScope step(song, "Supprimer notes");
  step.History().TouchSequence(view.sequence);
  song.DeleteSelectedNotes(view.sequence);
  update();
}
