/*
 * Walks a keyboard cursor over the grid's notes by filtering the events of the matrix box. A key
 * press moves the cursor or steps the selected lengths and then places the frame, while a mouse
 * press hides the frame and the release can hand over the note the mouse took. The cursor is a
 * bare pointer that can outlive its note, so it is looked up in the sequence's list before it is
 * read. Scrolling goes through the editor's bars, so the view and the thumbs move together.
 */
#include "views/editors/matrix_note_cursor.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "model/edit_history.h"
#include "model/events.h"
#include "views/editors/matrix_view.h"
#include "model/note_grid.h"
#include "model/note_length_step.h"
#include "model/sequence.h"
#include "model/song.h"
#include "views/accessibility/accessible_parts.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"
#include "views/focus_frame.h"

namespace {

CObjectEventNote* AsNote(CObjectEvent* e) {
  return e != nullptr && e->GetStatus() == kStatusNote ? static_cast<CObjectEventNote*>(e) : nullptr;
}

// Time order, then pitch, then list order: the order the cursor walks.
bool Before(const CObjectEventNote& a, const CObjectEventNote& b) {
  // Two notes with equal tick and pitch are neither before nor after each other here, so callers
  // settle that case by list position.
  return std::tie(a.tick, a.note) < std::tie(b.tick, b.note);
}

}  // namespace

MatrixNoteCursor::MatrixNoteCursor(MatrixBox* matrixBox) : QObject(matrixBox), box(matrixBox) {
  setObjectName(QStringLiteral("MatrixNoteCursor"));
  frame = new FocusFrame(box, FocusFrame::Look::kTwoTone);
  box->installEventFilter(this);
}

// Only addresses are compared until the pointer turns up in the current sequence's list; reading
// through it earlier could touch a deleted note. The price is a walk of the list per call.
CObjectEventNote* MatrixNoteCursor::Note() const {
  const CSequence* sequence = box->View().sequence;
  if (note == nullptr || sequence == nullptr) return nullptr;
  for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    if (e == note) return AsNote(e);
  }
  return nullptr;
}

// The answer 1 means the key was an arrow, not that the cursor moved: past the last note, or
// without a sequence, nothing changes and it is still 1.
int MatrixNoteCursor::Move(int key, bool extend) {
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) return 0;
  CSequence* sequence = box->View().sequence;
  if (sequence == nullptr) return 1;
  const CObjectEventNote* current = Note();
  CObjectEventNote* best = nullptr;
  if (current == nullptr) {
    // Nothing under the cursor yet: the first note in time, whichever arrow.
    for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
      CObjectEventNote* n = AsNote(e);
      if (n != nullptr && (best == nullptr || Before(*n, *best))) best = n;
    }
  } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
    // The neighbour in (start, pitch) order; equal ones go by list order.
    const bool forward = key == Qt::Key_Right;
    bool passed = false;
    for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
      if (e == current) {
        passed = true;
        continue;
      }
      CObjectEventNote* n = AsNote(e);
      if (n == nullptr) continue;
      // Notes equal to the current one count as after it only once the walk has passed it. With
      // three identical notes A, B, C in list order and the cursor on B, Right reaches C and Left
      // reaches A.
      const bool after = Before(*current, *n) || (!Before(*n, *current) && passed);
      if (after != forward) continue;
      // Among equal candidates, going forward keeps the first in the list and going back takes the
      // last. Without this asymmetry Left would skip over duplicates.
      if (best == nullptr || (forward ? Before(*n, *best) : !Before(*n, *best))) best = n;
    }
  } else {
    // Above or below: the nearest start, then the nearest pitch.
    const bool up = key == Qt::Key_Up;
    int64_t bestTime = std::numeric_limits<int64_t>::max();
    int bestPitch = std::numeric_limits<int>::max();
    for (CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
      CObjectEventNote* n = AsNote(e);
      if (n == nullptr || (up ? n->note <= current->note : n->note >= current->note)) continue;
      const int64_t time = std::llabs(int64_t{n->tick} - current->tick);
      const int pitch = std::abs(int{n->note} - int{current->note});
      // Time outweighs pitch. Going up from pitch 60 at tick 0, pitch 64 at tick 0 (0, 4) beats
      // pitch 61 at tick 10 (10, 1). On a full tie the earlier note in the list stays.
      if (std::tie(time, pitch) < std::tie(bestTime, bestPitch)) {
        best = n;
        bestTime = time;
        bestPitch = pitch;
      }
    }
  }
  if (best != nullptr) Land(best, extend);
  return 1;
}

void MatrixNoteCursor::Land(CObjectEventNote* target, bool extend) {
  CSong& song = box->Song();
  // Has to come before the target is marked, or the target would lose its selection again.
  if (!extend) song.DeselectNotes(box->View().sequence);
  target->selected = 1;
  note = target;
  song.chosenPitch = target->note;
  BringIntoView(*target);
  box->update();
  if (PartsAccessible* parts = PartsOf(box)) {
    parts->AnnounceFocus(reinterpret_cast<quintptr>(target));
    parts->AnnounceSelection(reinterpret_cast<quintptr>(target));
  }
}

void MatrixNoteCursor::BringIntoView(const CObjectEventNote& target) {
  auto* editor = qobject_cast<MatrixEditor*>(box->parentWidget());
  if (editor == nullptr) return;
  const MatrixView& view = box->View();
  // Through the bars, as a drag of their thumbs scrolls: the start a quarter of the grid from
  // the left, the row in the middle, only when they lie outside.
  const int left = box->TickToX(target.tick);
  if (left < 0 || left >= box->width()) {
    QScrollBar* bar = editor->HorizontalBar();
    // Keeps the scroll range while aiming for a quarter of the width. With a grid 800 wide, the
    // bar at 1000 and the note at x = 1200, the new position is 1000 + 1200 - 200 = 2000, which
    // puts the note at x = 200.
    bar->setSliderPosition(std::clamp(bar->value() + left - box->width() / 4, bar->minimum(), bar->maximum()));
    editor->Scroll(Qt::Horizontal, ScrollCode::Track);
  }
  const int top = view.offsetY + (MatrixBox::kTopPitch - target.note) * MatrixBox::kRowHeight + 1;
  // The whole row must be visible, whereas horizontally the start of the note is enough.
  if (top < 0 || top + MatrixBox::kRowHeight > box->height()) {
    QScrollBar* bar = editor->VerticalBar();
    bar->setSliderPosition(std::clamp(bar->value() + top - box->height() / 2, bar->minimum(), bar->maximum()));
    editor->Scroll(Qt::Vertical, ScrollCode::Track);
  }
}

int MatrixNoteCursor::Lengthen(int steps) {
  CSong& song = box->Song();
  CSequence* sequence = box->View().sequence;
  if (sequence == nullptr) return 0;
  // By the grid whatever the snap switch says, as the arrows move notes.
  const int feel = song.noteGridFeel >= 0 && song.noteGridFeel <= 2 ? song.noteGridFeel : 0;
  const int64_t step = NoteGrid{song.GetNoteGrid(), static_cast<GridFeel>(feel)}.Ticks(song.GetTicksPerQuarter());
  int changed = 0;
  {
    EditStepScope scope(song, "Longueur notes");
    // The sequence is touched before its lengths change, and the scope closes before the repaint
    // and the announcement read the notes.
    scope.History().TouchSequence(sequence);
    changed = StepSelectedNoteLengths(song, sequence, steps, step);
  }
  box->update();
  ShowFrame();
  if (changed != 0) {
    if (PartsAccessible* parts = PartsOf(box)) {
      if (const CObjectEventNote* current = Note()) parts->AnnounceName(reinterpret_cast<quintptr>(current));
    }
  }
  return changed;
}

void MatrixNoteCursor::ShowFrame() {
  const CObjectEventNote* current = Note();
  QRect place;
  if (current != nullptr) {
    const int left = box->TickToX(current->tick);
    const int right = box->TickToX(current->endTick) - 1;
    const int top = box->View().offsetY + (MatrixBox::kTopPitch - current->note) * MatrixBox::kRowHeight + 1;
    // The frame stands two pixels outside the note. A note drawn from 100 up to 150 gives right =
    // 149 and a frame from 98, 53 wide; even a note without length gets 5 pixels. Clipping to the
    // box leaves an empty rectangle for a note scrolled out of sight, which hides the frame below.
    place = QRect(left - 2, top - 2, std::max(1, right - left) + 4, MatrixBox::kRowHeight - 1 + 4) & box->rect();
  }
  frame->setGeometry(place);
  frame->setVisible(keyboardInUse && box->hasFocus() && !place.isEmpty());
}

bool MatrixNoteCursor::eventFilter(QObject* watched, QEvent* event) {
  if (watched != box) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Arrow keys can carry the keypad modifier, which would defeat the exact comparisons that
      // follow.
      const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
      const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up ||
                         key->key() == Qt::Key_Down;
      const bool walk = arrow && (modifiers == Qt::AltModifier || modifiers == (Qt::AltModifier | Qt::ShiftModifier));
      const bool length = modifiers == Qt::ShiftModifier && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right);
      // Other keys, plain arrows among them, go on to the box.
      if (!walk && !length) return false;
      // Claimed before any shortcut of the frame could take it.
      if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
      }
      // Reached on KeyPress alone; acting on the ShortcutOverride as well would move the cursor
      // twice per press.
      keyboardInUse = true;
      if (walk) {
        Move(key->key(), (modifiers & Qt::ShiftModifier) != 0);
      } else {
        Lengthen(key->key() == Qt::Key_Right ? 1 : -1);
      }
      ShowFrame();
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      keyboardInUse = false;
      frame->hide();
      break;
    // The filter runs ahead of the box's own handler, so the drag state is read before the box
    // deals with the release.
    case QEvent::MouseButtonRelease:
      // The note the mouse took becomes the cursor's, so the keys go on from there.
      if (CObjectEventNote* taken = TheMatrixDragState().note) note = taken;
      break;
    case QEvent::FocusOut:
      // keyboardInUse is left as it was, so the frame returns with the focus if the keys were last
      // in use.
      frame->hide();
      break;
    case QEvent::FocusIn:
      ShowFrame();
      break;
    case QEvent::Paint:
    case QEvent::Resize:
      // The grid scrolled, zoomed or its notes moved: the mark follows.
      if (frame->isVisible() || box->hasFocus()) ShowFrame();
      break;
    default:
      break;
  }
  return false;
}

MatrixNoteCursor* NoteCursorOf(const MatrixBox* box) {
  // Relies on the constructor having set this object name and made the cursor a direct child of
  // the box.
  return box == nullptr ? nullptr : box->findChild<MatrixNoteCursor*>(QStringLiteral("MatrixNoteCursor"), Qt::FindDirectChildrenOnly);
}
