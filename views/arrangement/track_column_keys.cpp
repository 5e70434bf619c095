#include "views/arrangement/track_column_keys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "model/song.h"
#include "resources/mute_button_picture.h"
#include "resources/solo_button_picture.h"
#include "views/accessibility/accessible_parts.h"
#include "views/arrangement/track_column.h"
#include "views/focus_frame.h"

namespace {

// The column's accessible parts come four a track: the lane, the mute switch, the light, the solo switch.
constexpr int kPartsPerTrack = 4;

}  // namespace

TrackColumnKeys::TrackColumnKeys(TrackColumnBox* window) : QObject(window), column(window) {
  setObjectName(QStringLiteral("TrackColumnKeys"));
  // Tab only: a click on the column leaves the focus where it was.
  column->setFocusPolicy(Qt::TabFocus);
  frame = new FocusFrame(column, FocusFrame::Look::kBlack);
  column->installEventFilter(this);
}

int TrackColumnKeys::Track() const {
  const CSong& song = column->Column().Song();
  const int count = std::min<int>(song.GetTrackCount(), TrackColumn::kTracks);
  const int selected = song.GetSelectedTrack();
  return selected >= 0 && selected < count ? selected : 0;
}

void TrackColumnKeys::Choose(int track) {
  // The mouse's code: a click in the lane past the buttons, on the number.
  const QRect lane = column->LaneRect(track);
  ClickWidgetAt(column, QPoint(TrackColumnBox::kNumberRight / 2, lane.center().y()) + column->ClientOrigin());
  if (PartsAccessible* parts = PartsOf(column)) {
    parts->AnnounceFocus(static_cast<quintptr>(track * kPartsPerTrack));
    parts->AnnounceSelection(static_cast<quintptr>(track * kPartsPerTrack));
  }
}

void TrackColumnKeys::ShowFrame() {
  const QRect place = column->LaneRect(Track()).translated(column->ClientOrigin()) & column->contentsRect();
  frame->setGeometry(place);
  frame->setVisible(column->hasFocus() && !place.isEmpty());
}

bool TrackColumnKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != column) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
      const int code = key->key();
      const bool plain = modifiers == Qt::NoModifier;
      const bool ours = plain && (code == Qt::Key_Up || code == Qt::Key_Down || code == Qt::Key_M || code == Qt::Key_S ||
                                  code == Qt::Key_Return || code == Qt::Key_Enter);
      if (!ours) return false;
      // M is the arrangement's marker key: here the column takes it, and S with it.
      if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
      }
      CSong& song = column->Column().Song();
      const int count = std::min<int>(song.GetTrackCount(), TrackColumn::kTracks);
      const int track = Track();
      const int y0 = column->ButtonTop(track);
      const QPoint origin = column->ClientOrigin();
      switch (code) {
        case Qt::Key_Up:
        case Qt::Key_Down: {
          const int next = track + (code == Qt::Key_Down ? 1 : -1);
          // Nothing chosen yet: the first press chooses the first track.
          if (song.GetSelectedTrack() < 0) {
            Choose(0);
          } else if (next >= 0 && next < count) {
            Choose(next);
          }
          break;
        }
        case Qt::Key_M:
          // The click is announced as the mouse's are.
          ClickWidgetAt(column, QPoint(TrackColumnBox::kMuteX + kMuteButtonSize / 2, y0 + kMuteButtonSize / 2) + origin);
          break;
        case Qt::Key_S:
          ClickWidgetAt(column, QPoint(TrackColumnBox::kSoloX + kSoloButtonSize / 2, y0 + kSoloButtonSize / 2) + origin);
          break;
        default: {
          // As a double click on the lane: the instrument dialog after the column's pause.
          const QPointF at(column->LaneRect(track).center() + origin);
          QMouseEvent twice(QEvent::MouseButtonDblClick, at, column->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
          QApplication::sendEvent(column, &twice);
          break;
        }
      }
      // A click on a lower lane's button lets the selected track go on the way: the keys keep it.
      if ((code == Qt::Key_M || code == Qt::Key_S) && song.GetSelectedTrack() != track) {
        song.SetSelectedTrack(track);
        column->update();
      }
      ShowFrame();
      return true;
    }
    case QEvent::ContextMenu: {
      // From the keyboard the menu belongs to the chosen lane, not to the point Qt guesses.
      auto* menu = static_cast<QContextMenuEvent*>(event);
      if (menu->reason() != QContextMenuEvent::Keyboard || reposting) return false;
      const QPoint at = column->LaneRect(Track()).center() + column->ClientOrigin();
      QContextMenuEvent again(QContextMenuEvent::Keyboard, at, column->mapToGlobal(at));
      reposting = true;
      QApplication::sendEvent(column, &again);
      reposting = false;
      return true;
    }
    case QEvent::FocusOut:
      // Only the mark: the column may be losing the focus because it is being destroyed.
      frame->hide();
      break;
    case QEvent::FocusIn:
    case QEvent::Paint:
    case QEvent::Resize:
      // Scrolled, lanes higher or lower, focus come: the mark follows.
      if (event->type() != QEvent::Paint || frame->isVisible() || column->hasFocus()) ShowFrame();
      break;
    default:
      break;
  }
  return false;
}
