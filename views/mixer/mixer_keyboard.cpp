/*
 * Lets the keyboard work one current strip of the mixer. The event filter hands each key press to
 * Press, which either moves the strip through GoTo or edits the song and announces the changed
 * part to assistive technology; a key it takes goes no further. ShowFrame then lays the dotted
 * frame over the strip, and shows it only while the keyboard is in use and the mixer has the
 * focus. A mouse press turns the frame off.
 */
#include "views/mixer/mixer_keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "model/edit_history.h"
#include "model/song.h"
#include "views/accessibility/accessible_parts.h"
#include "views/focus_frame.h"
#include "views/mixer/mixer_window.h"

namespace {

// Parts of a strip as the mixer's accessible interface numbers them: the fader is the second.
constexpr int kPartsPerStrip = 7;
constexpr int kFaderPart = 1;
constexpr int kBalancePart = 2;
constexpr int kBalanceSwitchPart = 3;
constexpr int kMutePart = 4;
constexpr int kSoloPart = 6;

}  // namespace

MixerKeyboard::MixerKeyboard(MixerWindow* mixerWindow) : QObject(mixerWindow), mixer(mixerWindow) {
  setObjectName(QStringLiteral("MixerKeyboard"));
  frame = new FocusFrame(mixer, FocusFrame::Look::kWhite);
  mixer->setFocusPolicy(Qt::StrongFocus);
  mixer->installEventFilter(this);
}

void MixerKeyboard::GoTo(int newStrip) {
  const int count = std::max(1, std::min(mixer->Song().GetTrackCount(), 16));
  // Wraps at both ends: with 16 strips, 16 becomes 0 and -1 becomes 15. The count is at least 1,
  // so the remainder is defined even without tracks.
  strip = (newStrip % count + count) % count;
  // Bring the strip into view.
  const QRect client = mixer->ClientRect();
  const int left = mixer->StripX(strip);
  if (left < 0 || left + MixerWindow::kStripWidth > client.width()) {
    MixerView& view = mixer->View();
    const int widest = std::max(0, mixer->ContentWidth() - client.width());
    // Puts the strip's left edge at the middle of the client area, as far as the content allows.
    // The offset is the scroll position negated, so it is 0 or less.
    view.offsetX = -std::clamp(MixerWindow::kStripWidth * strip - client.width() / 2, 0, widest);
    mixer->UpdateScrollBars();
    mixer->update();
  }
  ShowFrame();
  // Parts are numbered strip by strip: the fader of strip index 2 is 2 * 7 + 1 = 15.
  if (PartsAccessible* parts = PartsOf(mixer)) parts->AnnounceFocus(static_cast<quintptr>(strip * kPartsPerStrip + kFaderPart));
}

int MixerKeyboard::Press(int key, Qt::KeyboardModifiers modifiers) {
  CSong& song = mixer->Song();
  // Arrows of the numeric keypad carry this modifier and should count as plain arrows.
  modifiers &= ~Qt::KeypadModifier;
  const bool shift = modifiers == Qt::ShiftModifier;
  if (modifiers != Qt::NoModifier && !shift) return 0;
  // The reader hears the part that changed: a value, or a switch's checked state.
  auto announce = [&](int part, bool isSwitch) {
    PartsAccessible* parts = PartsOf(mixer);
    if (parts == nullptr) return;
    const quintptr key = static_cast<quintptr>(strip * kPartsPerStrip + part);
    if (!isSwitch) {
      parts->AnnounceValue(key);
      return;
    }
    QAccessible::State changed;
    // Names the state that changed, not its new value: it is set when a switch goes off too.
    changed.checked = true;
    parts->AnnounceState(key, changed);
  };
  auto change = [&](const char* name, int part, bool isSwitch, auto edit) {
    // The scope lasts to the end of the lambda, so the edit falls inside one step.
    EditStepScope step(song, name);
    edit();
    mixer->update();
    announce(part, isSwitch);
  };
  switch (key) {
    case Qt::Key_Tab: GoTo(strip + 1); return 1;
    case Qt::Key_Backtab: GoTo(strip - 1); return 1;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      if (shift) return 0;
      const int step = key == Qt::Key_Up ? 1 : key == Qt::Key_Down ? -1 : key == Qt::Key_PageUp ? 10 : -10;
      const int now = song.GetTrackVolume(strip);
      const int wanted = std::clamp(now + step, 0, 127);
      // The song takes a difference: Page Up at 125 passes 2. At the limit no step is opened, yet
      // the key counts as handled.
      if (wanted != now) change("Volume", kFaderPart, false, [&] { song.ChangeTrackVolume(strip, wanted - now); });
      return 1;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (shift) return 0;
      const int now = song.GetTrackBalance(strip);
      const int wanted = std::clamp(now + (key == Qt::Key_Right ? 1 : -1), 0, 127);
      if (wanted != now) change("Balance", kBalancePart, false, [&] { song.ChangeTrackBalance(strip, wanted - now); });
      return 1;
    }
    case Qt::Key_M:
      if (shift) return 0;
      change("Muet", kMutePart, true, [&] { song.ToggleTrackMute(strip); });
      return 1;
    case Qt::Key_S:
      if (shift) return 0;
      // A listening aid, not an edit: no undo step, as the solo button.
      song.ToggleTrackSolo(strip);
      mixer->update();
      announce(kSoloPart, true);
      return 1;
    case Qt::Key_B:
      if (shift) return 0;
      change("Balance", kBalanceSwitchPart, true, [&] { song.ToggleTrackBalanceOn(strip); });
      return 1;
    default:
      return 0;
  }
}

void MixerKeyboard::ShowFrame() {
  const QRect client = mixer->ClientRect();
  const QRect place = QRect(mixer->StripX(strip), mixer->View().offsetY, MixerWindow::kStripWidth, MixerWindow::kContentHeight) & client;
  frame->setGeometry(place);
  frame->setVisible(keyboardInUse && mixer->hasFocus() && !place.isEmpty());
}

bool MixerKeyboard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != mixer) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (Press(key->key(), key->modifiers()) == 0) return false;
      keyboardInUse = true;
      // GoTo placed the frame before keyboardInUse was set; this call makes it appear on the first
      // key.
      ShowFrame();
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      keyboardInUse = false;
      frame->hide();
      break;
    case QEvent::FocusIn: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // Other reasons leave the flag alone, so the frame comes back with the focus if the keyboard
      // was in use.
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) keyboardInUse = true;
      ShowFrame();
      break;
    }
    case QEvent::FocusOut: frame->hide(); break;
    case QEvent::Paint:
    case QEvent::Resize:
      if (frame->isVisible()) ShowFrame();
      break;
    default: break;
  }
  return false;
}

MixerKeyboard* KeyboardOf(const MixerWindow* mixer) {
  return mixer == nullptr ? nullptr : mixer->findChild<MixerKeyboard*>(QStringLiteral("MixerKeyboard"), Qt::FindDirectChildrenOnly);
}
