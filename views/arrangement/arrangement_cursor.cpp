/*
 * Lets the keyboard walk through, create and open sequences in the arrangement by filtering the
 * editor box's events before the box sees them. Arrow keys pick a target in Move, Insert makes
 * one, and both end in Land, which updates selection, scroll, frame and screen reader together.
 * The remembered sequence is a bare pointer that an edit may leave behind, so it is looked up in
 * the song's list before it is used. Mouse work hides the frame but hands its sequence over, so
 * that the keys continue from there.
 */
#include "views/arrangement/arrangement_cursor.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/midi_engine.h"
#include "model/edit_history.h"
#include "model/song.h"
#include "ui/commands.h"
#include "views/accessibility/accessible_parts.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/sequence_drag.h"
#include "views/focus_frame.h"

namespace {

constexpr int kLaneInset = 3;  // as the box draws its sequences

// Compares addresses only and never reads through wanted, so it may be given a pointer to a
// sequence already deleted.
bool InSong(const CSong& song, const CSequence* wanted) {
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s == wanted) return true;
  }
  return false;
}

}  // namespace

ArrangementCursor::ArrangementCursor(ArrEditorBox* editorBox) : QObject(editorBox), box(editorBox) {
  setObjectName(QStringLiteral("ArrangementCursor"));
  frame = new FocusFrame(box, FocusFrame::Look::kTwoTone);
  box->installEventFilter(this);
}

CSequence* ArrangementCursor::Sequence() const {
  return InSong(box->Context().song, sequence) ? const_cast<CSequence*>(sequence) : nullptr;
}

// The one place where the cursor arrives somewhere. A null target means an empty lane: only the
// track changes, and the selection is cleared unless extend is set.
void ArrangementCursor::Land(CSequence* target, int newTrack, bool extend) {
  CSong& song = box->Context().song;
  // The inner max keeps the upper bound at 0 or more for a song without tracks, since clamp needs
  // its bounds in order.
  track = std::clamp(newTrack, 0, std::max(0, song.GetTrackCount() - 1));
  sequence = target;
  // Must come before the target is marked, or it would clear that mark as well.
  if (!extend) song.DeselectAll();
  if (target != nullptr) {
    target->selected = 1;
    song.SetCurrentSequence(target);
    // Bring it into view: its start a quarter of the box from the left when it lies outside.
    const int left = box->TickToX(target->startTick);
    if (left < 0 || left >= box->width()) {
      // Computed in 64 bits, since zoom times tick can exceed an int. In a box 800 wide, a start
      // at pixel 1000 gives a scroll of 200 - 1000 = -800. The limit of 0 keeps the view from
      // scrolling to before the song's beginning.
      const int64_t pixels = int64_t{song.GetZoom()} * target->startTick / std::max(1, song.GetTicksPerQuarter());
      song.SetScrollX(static_cast<int>(std::clamp<int64_t>(box->width() / 4 - pixels, std::numeric_limits<int>::min() / 2, 0)));
    }
  }
  song.SetSelectedTrack(track);
  const int laneTop = song.GetScrollY() + song.GetTrackHeight() * track;
  if (laneTop < 0 || laneTop + song.GetTrackHeight() > box->height()) {
    // Puts the lane's top at mid-height: with a box 400 high, lanes of 40 and track 12 this is 200
    // - 480 = -280, and the lane then starts at 200. Upper lanes stop at 0.
    song.SetScrollY(std::min(0, box->height() / 2 - song.GetTrackHeight() * track));
  }
  RefreshArrangementWindow(box->Context().handles);
  // Follows the scroll changes above, because the frame's place is computed from the scroll.
  ShowFrame();
  if (PartsAccessible* parts = PartsOf(box)) {
    if (target != nullptr) {
      parts->AnnounceFocus(reinterpret_cast<quintptr>(target));
      parts->AnnounceSelection(reinterpret_cast<quintptr>(target));
    }
  }
}

// Returns 1 for an arrow key even when there is nowhere to go, so the key is used up and does not
// reach the box.
int ArrangementCursor::Move(int key, bool extend) {
  CSong& song = box->Context().song;
  const CSequence* current = Sequence();
  // Without a sequence under the cursor, Up and Down measure their distance from tick 0.
  const int32_t here = current != nullptr ? current->startTick : 0;
  CSequence* best = nullptr;
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // The nearest start before (after) this one on the track; equal starts go by list order.
      const bool forward = key == Qt::Key_Right;
      bool passed = false;
      for (CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
        if (s == current) {
          passed = true;
          continue;
        }
        if (s->track != track) continue;
        // With starts 480, 480 and 960, Right from the first 480 reaches the second one because it
        // comes later in the list, and Left from there goes back to the first.
        const bool after = s->startTick > here || (s->startTick == here && passed);
        if (current != nullptr && after != forward) continue;
        // Among equal starts, the strict test keeps the first in the list going right, and >=
        // takes the last going left, so both directions visit them in the same order. With no
        // current sequence the filter above is skipped: Right finds the track's earliest start and
        // Left its latest.
        if (best == nullptr || (forward ? s->startTick < best->startTick : s->startTick >= best->startTick)) best = s;
      }
      if (best == nullptr) return 1;  // at the end of the track: stay
      Land(best, track, extend);
      return 1;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int next = track + (key == Qt::Key_Down ? 1 : -1);
      if (next < 0 || next >= song.GetTrackCount()) return 1;
      int64_t bestDistance = std::numeric_limits<int64_t>::max();
      for (CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
        if (s->track != next) continue;
        const int64_t distance = std::llabs(int64_t{s->startTick} - here);
        // On equal distances the sequence that comes first in the list wins.
        if (distance < bestDistance) {
          best = s;
          bestDistance = distance;
        }
      }
      // best is still null when the lane has no sequences; the cursor moves there all the same.
      Land(best, next, extend);
      return 1;
    }
    default:
      return 0;
  }
}

// Frames the current sequence with a margin of one pixel, or the whole lane when there is none. It
// only shows while the keyboard is in use, the box has the focus and some of the place lies inside
// the box.
void ArrangementCursor::ShowFrame() {
  CSong& song = box->Context().song;
  QRect place;
  if (const CSequence* current = Sequence()) {
    const int left = box->TickToX(current->startTick);
    const int right = box->TickToX(current->endTick);
    const int top = song.GetScrollY() + song.GetTrackHeight() * current->track + kLaneInset;
    place = QRect(left - 1, top - 1, right - left + 2, song.GetTrackHeight() - kLaneInset + 2);
  } else {
    place = QRect(0, song.GetScrollY() + song.GetTrackHeight() * track + 1, box->width(), song.GetTrackHeight() - 1);
  }
  place &= box->rect();
  frame->setGeometry(place);
  frame->setVisible(keyboardInUse && box->hasFocus() && !place.isEmpty());
}

bool ArrangementCursor::eventFilter(QObject* watched, QEvent* event) {
  if (watched != box) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // Insert is the matrix editor's key at the frame; here the box takes it.
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Insert && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Accepting the override makes Qt deliver Insert as a normal key press, handled below,
        // instead of triggering a shortcut.
        event->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // The keypad flag is dropped so that the arrows and Enter of the numeric keypad work too.
      // Combinations with Ctrl or Alt go on to the box.
      const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
      if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) return false;
      if (key->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        CreateAtPointer();
        // Land may already have called ShowFrame while this flag was still false, so the frame is
        // placed again once it is set.
        keyboardInUse = true;
        ShowFrame();
        return true;
      }
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (CSequence* current = Sequence()) {
          // The editor opens the first selected sequence: make this one the selection.
          box->Context().song.DeselectAll();
          current->selected = 1;
          SendFrameCommand(kCommandOpenMatrix);
        }
        return true;
      }
      // Keys that Move does not know are passed on to the box.
      if (Move(key->key(), modifiers == Qt::ShiftModifier) == 0) return false;
      keyboardInUse = true;
      ShowFrame();
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      keyboardInUse = false;
      frame->hide();
      break;
    case QEvent::MouseButtonRelease:
      // The sequence the mouse took becomes the cursor's, so the keys go on from there, and the
      // screen reader hears the selection.
      if (CSequence* taken = box->Context().song.GetCurrentSequence(); taken != nullptr && InSong(box->Context().song, taken) && taken != sequence) {
        sequence = taken;
        track = taken->track;
        if (PartsAccessible* parts = PartsOf(box)) parts->AnnounceSelection(reinterpret_cast<quintptr>(taken));
      }
      break;
    case QEvent::FocusIn: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) keyboardInUse = true;
      // Arriving with nothing under the cursor: the first sequence of the selected track, if any.
      if (Sequence() == nullptr) {
        // The selected track is taken first, if there is one; a current sequence still in the song
        // then overrides it with its own track.
        const int selected = box->Context().song.GetSelectedTrack();
        if (selected >= 0) track = selected;
        if (CSequence* current = box->Context().song.GetCurrentSequence(); current != nullptr && InSong(box->Context().song, current)) {
          sequence = current;
          track = current->track;
        }
      }
      ShowFrame();
      break;
    }
    case QEvent::FocusOut:
      frame->hide();
      break;
    case QEvent::Paint:
    case QEvent::Resize:
      // The view scrolled, zoomed or changed: the mark follows.
      if (frame->isVisible() || box->hasFocus()) ShowFrame();
      break;
    default:
      break;
  }
  // The filter only observes these events; the box still handles them itself.
  return false;
}

void ArrangementCursor::CreateAtPointer() {
  CSong& song = box->Context().song;
  // CreateSequenceAt reports success but not which sequence it made, so the addresses from before
  // are kept and the new one is found by comparison.
  std::vector<const CSequence*> before;
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) before.push_back(s);
  // Where a right-click with the arrow creates one: the pointer's place on the cursor's lane.
  const int x = box->TickToX(box->Context().engine.positionTick.load());
  // The middle of the lane: with no scroll, lanes of 40 and track 2, y is 100.
  const int y = song.GetScrollY() + song.GetTrackHeight() * track + song.GetTrackHeight() / 2;
  {
    // The inner block ends the edit step before Land, so selecting and scrolling happen outside
    // it. Any result other than 1 leaves the cursor where it was.
    EditStepScope step(song, "Créer séquence");
    if (SequenceDrag::CreateSequenceAt(song, x, y) != 1) return;
  }
  for (CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (std::find(before.begin(), before.end(), s) == before.end()) {
      Land(s, s->track, false);
      return;
    }
  }
  RefreshArrangementWindow(box->Context().handles);
}

// Found by the object name given in the constructor and among direct children only, so both the
// name and the parent must stay as they are set there.
ArrangementCursor* CursorOf(const ArrEditorBox* box) {
  return box == nullptr ? nullptr : box->findChild<ArrangementCursor*>(QStringLiteral("ArrangementCursor"), Qt::FindDirectChildrenOnly);
}
