/*
 * Presents each mixer strip as a fixed run of parts, numbered so that a key alone gives the track
 * and the kind of control. Questions are answered from the song and the window's view at the time
 * they are asked, with no list kept. Changes go to the song, within an edit step except for solo,
 * and are followed by a repaint and an announcement. The maker also sets a ChangeAnnouncer on the
 * window, whose parts use the same numbering, so both must change together.
 */
#include "views/accessibility/mixer_accessible.h"

#include <QScrollBar>

#include "model/edit_history.h"
#include "views/accessibility/change_announcer.h"
#include "model/song.h"
#include "ui/text_encoding.h"
#include "views/mixer/mixer_keyboard.h"
#include "views/mixer/mixer_window.h"

namespace {

// The order is the layout of the keys: key = track * 7 + kind. Mute on the third strip (track 2)
// is 2 * 7 + 4 = 18, and 18 / 7 = 2 and 18 % 7 = 4 lead back to it. A new kind must go before
// kPartsPerStrip, which counts them.
enum StripPart : int { kLabel = 0, kVolume, kBalance, kBalanceSwitch, kMute, kActivity, kSolo, kPartsPerStrip };

int TrackOf(quintptr key) { return static_cast<int>(key) / kPartsPerStrip; }
int KindOf(quintptr key) { return static_cast<int>(key) % kPartsPerStrip; }

class MixerAccessible final : public PartsAccessible {
public:
  explicit MixerAccessible(MixerWindow* window) : PartsAccessible(window, QAccessible::Pane, QStringLiteral("Mixeur")) {
    // A scroll bar has no text to be named by, so each one that exists is given a name here.
    if (QWidget* bar = static_cast<QWidget*>(window->HorizontalBar())) bar->setAccessibleName(QStringLiteral("Défilement horizontal"));
    if (QWidget* bar = static_cast<QWidget*>(window->VerticalBar())) bar->setAccessibleName(QStringLiteral("Défilement vertical"));
  }

  MixerWindow* Window() const { return static_cast<MixerWindow*>(widget()); }
  CSong& Song() const { return Window()->Song(); }
  // At most 16 strips are listed, so at most 112 parts; the announcer's loop below keeps the same
  // limit.
  int Tracks() const { return std::min(Song().GetTrackCount(), 16); }

  int PartCount() const override { return Tracks() * kPartsPerStrip; }
  quintptr PartKey(int index) const override { return static_cast<quintptr>(index); }
  // A key beyond the last strip gives -1: with 3 tracks there are 21 parts, and key 21, the label
  // of a fourth, is not found.
  int PartIndex(quintptr key) const override { return static_cast<int>(key) < PartCount() ? static_cast<int>(key) : -1; }

  QAccessible::Role PartRole(quintptr key) const override {
    switch (KindOf(key)) {
      case kLabel: return QAccessible::StaticText;
      case kVolume:
      case kBalance: return QAccessible::Slider;
      case kBalanceSwitch:
      case kMute:
      case kSolo: return QAccessible::CheckBox;
      // Only the activity is left for the default, here and in the names and rectangles below.
      default: return QAccessible::ProgressBar;
    }
  }

  QString PartText(quintptr key, QAccessible::Text kind) const override {
    const int track = TrackOf(key);
    const QString number = QString::number(track + 1);
    if (kind == QAccessible::Name) {
      switch (KindOf(key)) {
        case kLabel: return QStringLiteral("Piste %1").arg(number);
        case kVolume: return QStringLiteral("Volume piste %1").arg(number);
        case kBalance: return QStringLiteral("Balance piste %1").arg(number);
        case kBalanceSwitch: return QStringLiteral("Balance active piste %1").arg(number);
        case kMute: return QStringLiteral("Muet piste %1").arg(number);
        case kSolo: return QStringLiteral("Solo piste %1").arg(number);
        default: return QStringLiteral("Activité piste %1").arg(number);
      }
    }
    if (kind == QAccessible::Value) {
      switch (KindOf(key)) {
        // The name keeps the track's number, and the text written on the strip is given as the
        // value.
        case kLabel: return FromWindows1252(Window()->View().labels[track], -1);
        case kVolume: return QString::number(Song().GetTrackVolume(track));
        // The knob's centre is 64, shown as 0 like its tip does.
        case kBalance: return QString::number(Song().GetTrackBalance(track) - 63);
        case kActivity: return QString::number(Window()->View().activity[track]);
        default: return QString();
      }
    }
    return QString();
  }

  QAccessible::State PartState(quintptr key) const override {
    const int track = TrackOf(key);
    QAccessible::State state;
    switch (KindOf(key)) {
      case kBalanceSwitch:
        state.checkable = true;
        state.checked = Song().GetTrackBalanceOn(track) != 0;
        break;
      case kMute:
        state.checkable = true;
        state.checked = Song().GetTrackMute(track) != 0;
        break;
      case kSolo:
        state.checkable = true;
        state.checked = Song().GetTrackSolo(track) != 0;
        break;
      case kVolume: {
        state.focusable = true;
        const MixerKeyboard* keyboard = KeyboardOf(Window());
        // Focus is reported on the volume alone: the window must have it and the mixer's keyboard
        // must stand on this strip, so no two parts claim it at once.
        state.focused = keyboard != nullptr && Window()->hasFocus() && keyboard->Strip() == track;
        break;
      }
      // Leaves the state empty, since falling to the default would call a knob that can be set
      // read-only.
      case kBalance: break;
      // The fall through is wanted: a busy activity is read-only too, like the label.
      case kActivity: state.busy = Window()->View().activity[track] > 0; [[fallthrough]];
      default: state.readOnly = true; break;
    }
    return state;
  }

  QRect PartRect(quintptr key) const override {
    const int track = TrackOf(key);
    QRect rect;
    switch (KindOf(key)) {
      case kLabel: rect = Window()->LabelRect(track); break;
      // The slider lies at fixed distances from its strip: with the strip at x 100 and offsetY 0
      // it covers x 131 to 150 and y 258 to 424. Adding offsetY makes it follow the vertical
      // scrolling.
      case kVolume: rect = QRect(Window()->StripX(track) + 31, Window()->View().offsetY + 258, 20, 167); break;
      case kBalance: rect = Window()->BalanceKnobRect(track); break;
      case kBalanceSwitch: rect = Window()->BalanceSwitchRect(track); break;
      case kMute: rect = Window()->MuteButtonRect(track); break;
      case kSolo: rect = Window()->SoloButtonRect(track); break;
      default: rect = QRect(Window()->StripX(track) + 40, Window()->View().offsetY + 435, 15, 15); break;
    }
    return rect;
  }

  QStringList PartActions(quintptr key) const override {
    switch (KindOf(key)) {
      case kVolume:
      case kBalance: return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
      case kBalanceSwitch:
      case kMute:
      case kSolo: return {QAccessibleActionInterface::toggleAction()};
      default: return {};
    }
  }

  void DoPartAction(quintptr key, const QString& action) override {
    const int kind = KindOf(key);
    if (kind == kVolume || kind == kBalance) {
      // Passing through SetPartValue brings its limits, undo step and announcement. An increase at
      // 127 asks for 128, is clamped back to 127 and does nothing. Any action other than increase
      // lowers the value.
      SetPartValue(key, PartValue(key) + (action == QAccessibleActionInterface::increaseAction() ? 1 : -1));
      return;
    }
    const int track = TrackOf(key);
    CSong& song = Song();
    if (kind == kMute) {
      EditStepScope step(song, "Muet");
      song.ToggleTrackMute(track);
    } else if (kind == kSolo) {
      song.ToggleTrackSolo(track);  // a listening aid, not an edit: no undo step
    } else {
      // PartActions offers nothing for the label and the activity, so this branch is for the
      // balance switch.
      EditStepScope step(song, "Balance");
      song.ToggleTrackBalanceOn(track);
    }
    Window()->update();
    QAccessible::State changed;
    // This marks which flag changed, not its new value, so it is true also when a switch goes off;
    // PartState gives the present value.
    changed.checked = true;
    AnnounceState(key, changed);
  }

  bool PartHasValue(quintptr key) const override { return KindOf(key) == kVolume || KindOf(key) == kBalance || KindOf(key) == kActivity; }
  int PartValue(quintptr key) const override {
    const int track = TrackOf(key);
    switch (KindOf(key)) {
      case kVolume: return Song().GetTrackVolume(track);
      case kBalance: return Song().GetTrackBalance(track);
      // Reached for the activity; callers should ask PartHasValue first, since the label and the
      // switches would get the activity's number as well.
      default: return Window()->View().activity[track];
    }
  }
  int PartMaximum(quintptr key) const override { return KindOf(key) == kActivity ? 4 : 127; }
  void SetPartValue(quintptr key, int value) override {
    const int track = TrackOf(key);
    const int kind = KindOf(key);
    if (kind != kVolume && kind != kBalance) return;
    const int now = PartValue(key);
    const int wanted = std::clamp(value, 0, 127);
    // Returning before a step is opened keeps a value already in place from adding an undo step, a
    // repaint or an announcement.
    if (wanted == now) return;
    CSong& song = Song();
    if (kind == kVolume) {
      EditStepScope step(song, "Volume");
      // The song takes a difference, not a value: from 100, a request for 200 is clamped to 127
      // and passed as 27. The step lives until the end of its branch, so it is closed before the
      // repaint.
      song.ChangeTrackVolume(track, wanted - now);
    } else {
      EditStepScope step(song, "Balance");
      song.ChangeTrackBalance(track, wanted - now);
    }
    Window()->update();
    AnnounceValue(key);
  }
};

}  // namespace

QAccessibleInterface* MakeMixerAccessible(MixerWindow* window) {
  // What the mouse changes is announced too; the interface is made when a reader first asks.
  if (window->findChild<ChangeAnnouncer*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
    // The search among the window's direct children is there so that asking again adds no second
    // announcer. The function holds a plain pointer to the window and must not be called after the
    // window is gone.
    new ChangeAnnouncer(window, [window] {
      std::vector<WatchedPart> parts;
      const CSong& song = window->Song();
      for (int track = 0; track < std::min(song.GetTrackCount(), 16); ++track) {
        // The first key of the strip, 14 for track 2; adding a kind gives the same key as
        // MixerAccessible uses. The last value of each entry is true for the switches and false
        // for the sliders. The activity is left out, so its changes are not reported from this
        // list.
        const quintptr strip = static_cast<quintptr>(track * kPartsPerStrip);
        parts.push_back({strip + kVolume, song.GetTrackVolume(track), false});
        parts.push_back({strip + kBalance, song.GetTrackBalance(track), false});
        parts.push_back({strip + kBalanceSwitch, song.GetTrackBalanceOn(track), true});
        parts.push_back({strip + kMute, song.GetTrackMute(track), true});
        parts.push_back({strip + kSolo, song.GetTrackSolo(track), true});
      }
      return parts;
    });
  }
  return new MixerAccessible(window);
}
