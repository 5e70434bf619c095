/*
 * Gives a screen reader four parts for each track of the column and tells it when a mute or solo
 * state changes. Keys are plain numbers made from track and part kind, so no list is kept and each
 * answer is computed from the song or the column at the moment of the question. Actions are not
 * applied to the song directly but sent as a click on the widget. A separate announcer, made
 * together with the interface, watches the switches using the same key numbering.
 */
#include "views/accessibility/track_column_accessible.h"

#include <algorithm>

#include "model/song.h"
#include "resources/mute_button_picture.h"
#include "resources/solo_button_picture.h"
#include "ui/text_encoding.h"
#include "views/accessibility/change_announcer.h"
#include "views/arrangement/track_column.h"

namespace {

// Four parts per track, in this order.
enum TrackPart : int { kLane = 0, kMute = 1, kActivity = 2, kSolo = 3, kPartsPerTrack = 4 };

// A key is track * 4 + kind, so key 6 is track 1 (the second one), kind 2, its activity light.
// Order and count in TrackPart therefore define the keys, and PartKey, PartIndex and the
// announcer's list must agree with them.
int TrackOf(quintptr key) { return static_cast<int>(key) / kPartsPerTrack; }
int KindOf(quintptr key) { return static_cast<int>(key) % kPartsPerTrack; }

class TrackColumnAccessible final : public PartsAccessible {
public:
  explicit TrackColumnAccessible(TrackColumnBox* window)
      : PartsAccessible(window, QAccessible::List, QStringLiteral("Pistes")) {
    listsChildWidgets = false;  // the only child is the keyboard's mark
  }

  TrackColumnBox* Window() const { return static_cast<TrackColumnBox*>(widget()); }
  TrackColumn& Column() const { return Window()->Column(); }
  // The cap at kTracks also bounds the track numbers used to index names and levels.
  int Tracks() const { return std::min<int>(Column().Song().GetTrackCount(), TrackColumn::kTracks); }

  int PartCount() const override { return Tracks() * kPartsPerTrack; }
  quintptr PartKey(int index) const override { return static_cast<quintptr>(index); }
  // A key kept from a time when the song had more tracks gives -1 instead of an index past the
  // end.
  int PartIndex(quintptr key) const override { return static_cast<int>(key) < PartCount() ? static_cast<int>(key) : -1; }

  QAccessible::Role PartRole(quintptr key) const override {
    switch (KindOf(key)) {
      case kLane: return QAccessible::ListItem;
      case kMute:
      case kSolo: return QAccessible::CheckBox;
      default: return QAccessible::ProgressBar;
    }
  }

  QString PartText(quintptr key, QAccessible::Text kind) const override {
    const int track = TrackOf(key);
    // Tracks count from 0 in keys and from 1 in what the reader says.
    const QString number = QString::number(track + 1);
    if (kind == QAccessible::Name) {
      switch (KindOf(key)) {
        case kLane:
          return QStringLiteral("Piste %1 : %2").arg(number, FromWindows1252(Column().names[track].data(), -1));
        case kMute: return QStringLiteral("Muet piste %1").arg(number);
        case kSolo: return QStringLiteral("Solo piste %1").arg(number);
        default: return QStringLiteral("Activité piste %1").arg(number);
      }
    }
    // The mute state is also given on the lane, so it is heard without moving on to the switch.
    if (kind == QAccessible::Description && KindOf(key) == kLane) {
      return Column().Song().GetTrackMute(track) ? QStringLiteral("muette") : QString();
    }
    if (kind == QAccessible::Value && KindOf(key) == kActivity) return QString::number(Column().levels[track]);
    return QString();
  }

  QAccessible::State PartState(quintptr key) const override {
    const int track = TrackOf(key);
    QAccessible::State state;
    switch (KindOf(key)) {
      case kLane:
        state.selectable = true;
        state.selected = Column().Song().GetSelectedTrack() == track;
        break;
      case kMute:
        state.checkable = true;
        state.checked = Column().Song().GetTrackMute(track) != 0;
        break;
      case kSolo:
        state.checkable = true;
        state.checked = Column().Song().GetTrackSolo(track) != 0;
        break;
      default:
        state.readOnly = true;
        state.busy = Column().levels[track] > 0;  // notes sound on the track
        break;
    }
    return state;
  }

  // LaneRect, ButtonTop and the column constants are relative to the client area, so each
  // rectangle is moved by its origin to reach widget coordinates. DoPartAction clicks the centre
  // of this rectangle, so a wrong place here would also make the action hit something else.
  QRect PartRect(quintptr key) const override {
    const int track = TrackOf(key);
    const QPoint origin = Window()->ClientOrigin();
    switch (KindOf(key)) {
      case kLane: return Window()->LaneRect(track).translated(origin);
      case kMute:
        return QRect(TrackColumnBox::kMuteX, Window()->ButtonTop(track), kMuteButtonSize, kMuteButtonSize)
            .translated(origin);
      case kSolo:
        return QRect(TrackColumnBox::kSoloX, Window()->ButtonTop(track), kSoloButtonSize, kSoloButtonSize)
            .translated(origin);
      default: return QRect(TrackColumnBox::kMeterX, Window()->ButtonTop(track) + 4, 24, 8).translated(origin);
    }
  }

  // The activity light offers no action, as it only displays.
  QStringList PartActions(quintptr key) const override {
    switch (KindOf(key)) {
      case kLane: return {QAccessibleActionInterface::pressAction()};
      case kMute:
      case kSolo: return {QAccessibleActionInterface::toggleAction()};
      default: return {};
    }
  }

  // The action name is ignored because a part has one action at most; the click lands on the lane
  // or switch according to the key's rectangle.
  void DoPartAction(quintptr key, const QString&) override {
    ClickWidgetAt(Window(), PartRect(key).center());
  }

  // Only the activity light has a numeric value, on a scale ending at 4; the switches report
  // theirs through the checked state.
  bool PartHasValue(quintptr key) const override { return KindOf(key) == kActivity; }
  int PartValue(quintptr key) const override { return Column().levels[TrackOf(key)]; }
  int PartMaximum(quintptr) const override { return 4; }
};

}  // namespace

QAccessibleInterface* MakeTrackColumnAccessible(TrackColumnBox* window) {
  // What the mouse changes is announced too; the interface is made when a reader first asks.
  if (window->findChild<ChangeAnnouncer*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
    // The search above keeps a second call for the same window from adding another watcher. The
    // callback reads the song anew each time, so a changed track count is followed.
    new ChangeAnnouncer(window, [window] {
      std::vector<WatchedPart> parts;
      const CSong& song = window->Column().Song();
      for (int track = 0; track < std::min<int>(song.GetTrackCount(), TrackColumn::kTracks); ++track) {
        // The first key of the track's group of four: for track 2 it is 8, which makes the mute
        // switch 9 and the solo switch 11.
        const quintptr lane = static_cast<quintptr>(track * kPartsPerTrack);
        parts.push_back({lane + kMute, song.GetTrackMute(track), true});
        parts.push_back({lane + kSolo, song.GetTrackSolo(track), true});
      }
      return parts;
    });
  }
  return new TrackColumnAccessible(window);
}
