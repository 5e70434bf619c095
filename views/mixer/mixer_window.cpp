/*
 * Paints up to 16 track strips from the song's state and turns mouse presses and drags on them
 * into song changes. The rectangle functions place the controls from StripX and the view's
 * offsets, and serve both for hit testing and for repainting. A press on a fader or knob opens a
 * history step and records the drag in the view, moves send the pointer's differences to the song,
 * and EndDrag closes the step. Two timers poll the song for levels, buttons and names. Whatever
 * changes the offsets must also move the output lists, which are separate widgets.
 */
#include "views/mixer/mixer_window.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "model/track_sends.h"
#include "resources/level_meter_picture.h"
#include "resources/mixer_pictures.h"
#include "resources/mute_button_picture.h"
#include "resources/solo_button_picture.h"
#include "ui/mdi_client.h"
#include "ui/shell_handles.h"
#include "ui/text_encoding.h"
#include "ui/view_pace.h"
#include "views/editors/value_tip.h"
#include "views/mixer/mixer_output_lists.h"
#include "views/mixer/mixer_keyboard.h"

namespace {

const QColor kBackground(128, 128, 128);
const QColor kPanel(192, 192, 192);
const QColor kDark(54, 54, 54);  // text and shaded edges

constexpr int kHorizontalLine = 60;
constexpr int kVerticalLine = 40;
constexpr int kPointerLength = 11;

// Copies part of a program picture: the one the frame loaded when there is one, else our own.
void DrawPicture(const ShellHandles& handles, QPainter& p, QPoint at, int resourceId, const QImage& own, const QRect& source) {
  const QPixmap& loaded = handles.Bitmap(resourceId);
  if (!loaded.isNull()) {
    p.drawPixmap(at, loaded, source);
  } else {
    p.drawImage(at, own, source);
  }
}
void DrawWhole(const ShellHandles& handles, QPainter& p, QPoint at, int resourceId) {
  const QImage& own = MixerPicture(resourceId);
  DrawPicture(handles, p, at, resourceId, own, own.rect());
}

// Knob pointer from its centre, 11 pixels long, at a radians; the angle is kept in single
// precision and each offset truncated, so the pointer lands on the same pixels at every size.
void DrawPointer(QPainter& p, int cx, int cy, float a) {
  // y grows downwards, so the sine is subtracted. At 2.5 radians the offsets are -8 and 6, and the
  // end lies 8 pixels left of the centre and 6 above it.
  const int dx = static_cast<int>(kPointerLength * std::cos(a));
  const int dy = static_cast<int>(kPointerLength * std::sin(a));
  p.drawLine(cx, cy, cx + dx, cy - dy);
}

// 0 points at 2.5 radians (up and left) and 127 at -0.5 (down and right): a sweep of 3 radians,
// clockwise as the value grows.
float BalanceAngle(int balance) { return static_cast<float>(2.5 - balance * 6.0 / 254.0); }
// A send never turned points where 0 does.
float SendAngle(int value) { return BalanceAngle(std::max(0, value)); }

QString SendTip(int controller, int value) {
  return controller == kReverbSendController ? QString::asprintf("Réverbération: %i", value)
                                             : QString::asprintf("Chorus: %i", value);
}
const char* SendStepName(int controller) {
  return controller == kReverbSendController ? "Réverbération" : "Chorus";
}

// A horizontal or vertical line from (x1, y1) towards (x2, y2), the end point left out.
void LineTo(QPainter& p, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return;
  // The steps lead back one pixel towards the start: from x 10 to x 20 the line covers 10 to 19,
  // from 20 to 10 it covers 20 to 11.
  const int sx = x2 > x1 ? -1 : x2 < x1 ? 1 : 0;
  const int sy = y2 > y1 ? -1 : y2 < y1 ? 1 : 0;
  p.drawLine(x1, y1, x2 + sx, y2 + sy);
}

// An inclusive rectangle from its corners.
QRect Span(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right, bottom)); }

}  // namespace

MixerWindow::MixerWindow(std::unique_ptr<MixerView> record, const WindowContext& context, QWidget* parent)
    : QWidget(parent), view(std::move(record)), song(context.song), engine(context.engine), handles(context.handles) {
  setObjectName(QStringLiteral("MdiMixerWndClass"));
  setWindowTitle(QStringLiteral("Mixeur"));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackground);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);
  // Pointer moves without a button end a drag whose release was lost.
  setMouseTracking(true);

  // The mixer's bars are not looked up by number: no child id.
  horizontalBar = MakeScrollBar(this, Qt::Horizontal, kHorizontalLine, 0,
                                [this](ScrollCode code) { Scroll(Qt::Horizontal, code); });
  verticalBar = MakeScrollBar(this, Qt::Vertical, kVerticalLine, 0,
                              [this](ScrollCode code) { Scroll(Qt::Vertical, code); });
  for (QScrollBar* bar : {horizontalBar, verticalBar}) bar->setGeometry(0, 0, 0, 0);

  const int count = std::min(song.GetTrackCount(), 16);
  // Names at tick 0 for the first paint; UpdateNames later reads them at the play position.
  for (int t = 0; t < count; ++t) song.GetInstrumentName(t, 0, view->labels[t]);

  activityTimer.setTimerType(Qt::PreciseTimer);
  connect(&activityTimer, &QTimer::timeout, this, &MixerWindow::UpdateActivity);
  connect(&nameTimer, &QTimer::timeout, this, &MixerWindow::UpdateNames);
  activityTimer.setInterval(kActivityPeriodMs);
  nameTimer.setInterval(kNamePeriodMs);
  // The last function tells whether a meter is still lit, judged by the levels on show and not by
  // the song's.
  ViewPace::Instance().Add(&activityTimer, [this] { UpdateActivity(); }, [this] {
    return std::any_of(std::begin(view->activity), std::end(view->activity), [](int level) { return level > 0; });
  });
  ViewPace::Instance().Add(&nameTimer, [this] { UpdateNames(); });
  // Built late, since its constructor already asks for the client area, the offsets and the track
  // count. It and the keyboard handler are children of the window and go with it; the handler is
  // found again by KeyboardOf.
  outputLists = new MixerOutputLists(*this, engine);
  new MixerKeyboard(this);
}

MixerWindow::~MixerWindow() {
  activityTimer.stop();
  nameTimer.stop();
  // A window destroyed without a close request has no number: nothing to renumber then.
  if (view->childId >= kFirstMdiChildId) song.OnEditorClosed(view->childId);
  if (handles.mixer == this) handles.mixer = nullptr;
}

QRect MixerWindow::ClientRect() const {
  // The scroll bars' strips are left out at the right and bottom; a window smaller than a bar
  // gives an empty area, not a negative one.
  return QRect(0, 0, std::max(0, width() - kScrollBarExtent), std::max(0, height() - kScrollBarExtent));
}

int MixerWindow::ContentWidth() const { return kStripWidth * song.GetTrackCount() + 40; }
int MixerWindow::TrackCount() const { return std::min(song.GetTrackCount(), 16); }

QRect MixerWindow::FaderCapRect(int track) const {
  const int x0 = StripX(track);
  // One pixel per volume step: 0 puts the cap's top at 385, 127 at 258.
  const int top = view->offsetY + 385 - song.GetTrackVolume(track);
  return QRect(x0 + 31, top, 20, 40);
}
QRect MixerWindow::BalanceKnobRect(int track) const {
  // The knob's hit area, 28 pixels square: its centre, 40 and 214 from the strip's origin, is
  // where PaintStrip pivots the pointer. The send knobs use the same layout with centres at 74 and
  // 124.
  return QRect(StripX(track) + 26, view->offsetY + 200, 28, 28);
}
QRect MixerWindow::ReverbKnobRect(int track) const {
  return QRect(StripX(track) + 26, view->offsetY + 60, 28, 28);
}
QRect MixerWindow::ChorusKnobRect(int track) const {
  return QRect(StripX(track) + 26, view->offsetY + 110, 28, 28);
}
QRect MixerWindow::MuteButtonRect(int track) const {
  return QRect(StripX(track) + 18, view->offsetY + 435, 15, 15);
}
QRect MixerWindow::SoloButtonRect(int track) const {
  return QRect(StripX(track) + 18, view->offsetY + 452, kSoloButtonSize, kSoloButtonSize);
}
QRect MixerWindow::BalanceSwitchRect(int track) const {
  return QRect(StripX(track) + 25, view->offsetY + 175, 30, 15);
}
QRect MixerWindow::LabelRect(int track) const {
  const int x0 = StripX(track), y = view->offsetY;
  // Labels are 120 pixels wide, so neighbours alternate: even strips have theirs at the top
  // reaching right, odd ones at the bottom reaching left.
  if (track % 2 == 0) return Span(x0 + 10, y + 10, x0 + 129, y + 34);
  return Span(x0 - 50, y + 476, x0 + 69, y + 500);
}

void MixerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QRect client = ClientRect();
  horizontalBar->setGeometry(0, client.height(), client.width(), kScrollBarExtent);
  verticalBar->setGeometry(client.width(), 0, kScrollBarExtent, client.height());
  UpdateScrollBars();
}

// When the content fits, the offset returns to 0 and the range equals the page, which leaves
// nothing to scroll. That also brings the strips back when a scrolled window grows.
void MixerWindow::UpdateScrollBars() {
  const QRect client = ClientRect();
  const int cw = ContentWidth();
  const int w = client.width();
  if (w < cw) {
    SetScrollBar(horizontalBar, cw, w, -view->offsetX);
  } else {
    view->offsetX = 0;
    SetScrollBar(horizontalBar, cw, cw, 0);
    update();
  }
  const int h = client.height();
  if (h < kContentHeight) {
    SetScrollBar(verticalBar, kContentHeight, h, -view->offsetY);
  } else {
    view->offsetY = 0;
    SetScrollBar(verticalBar, kContentHeight, kContentHeight, 0);
    update();
  }
  // Null until the constructor has built them; from then on the lists must follow the offsets.
  if (outputLists) outputLists->Place();
}

void MixerWindow::wheelEvent(QWheelEvent* event) {
  // The mixer has no zoom.
  ScrollAndZoomByWheel(*this, wheel, event, [](int) {});
}

void MixerWindow::Scroll(Qt::Orientation orientation, ScrollCode code) {
  const bool horizontal = orientation == Qt::Horizontal;
  QScrollBar* bar = horizontal ? horizontalBar : verticalBar;
  const int line = horizontal ? kHorizontalLine : kVerticalLine;
  int position = SteppedPosition(*bar, code, line);
  // Nothing to scroll: the content fits and the offset stays 0.
  if (!bar->isEnabled()) return;
  const int maximum = (horizontal ? ContentWidth() : kContentHeight) - 1;
  position = std::clamp(position, 0, std::max(0, maximum));
  bar->setValue(position);
  if (horizontal) {
    // The offset is the position negated: a position of 120 paints the strips 120 pixels further
    // left.
    view->offsetX = -position;
  } else {
    view->offsetY = -position;
  }
  update();
  if (outputLists) outputLists->Place();
}

// A level above 0 is shown at once, whether higher or lower than before. A silent track fades: its
// level drops by one after more than kDecayRuns silent runs, and decay starts again at 0 for the
// next drop.
void MixerWindow::UpdateActivity() {
  const int count = std::min(song.GetTrackCount(), 16);
  bool repaint = false;
  for (int t = 0; t < count; ++t) {
    const int level = song.GetActivityLevel(t);
    if (level > 0) {
      view->decay[t] = 0;
      if (level != view->activity[t]) {
        view->activity[t] = level;
        repaint = true;
      }
    } else if (view->activity[t] > 0) {
      // Only a level that drops changes the picture.
      if (++view->decay[t] > kDecayRuns) {
        --view->activity[t];
        view->decay[t] = 0;
        repaint = true;
      }
    }
  }
  // Mute and solo may be switched in the track column too: the buttons follow.
  for (int t = 0; t < count; ++t) {
    // Two bits remember what the buttons show: 1 for mute, 2 for solo, so both give 3. A change
    // made elsewhere is noticed on the next run.
    const int shown = (song.GetTrackMute(t) ? 1 : 0) | (song.GetTrackSolo(t) ? 2 : 0);
    if (shown == view->shownButtons[t]) continue;
    view->shownButtons[t] = shown;
    update(MuteButtonRect(t));
    update(SoloButtonRect(t));
  }
  if (repaint) {
    update(Span(view->offsetX + 10, view->offsetY + 435, view->offsetX + 10 + kStripWidth * count - 1,
                view->offsetY + 449));
  }
}

void MixerWindow::UpdateNames() {
  const int count = std::min(song.GetTrackCount(), 16);
  // Only this one number is wanted here, no other data published along with it, so relaxed order
  // is enough.
  const int tick = engine.positionTick.load(std::memory_order_relaxed);
  for (int t = 0; t < count; ++t) {
    char name[32] = {};
    song.GetInstrumentName(t, tick, name);
    // strcmp and the label drawing need a terminator, whatever was written into the buffer.
    name[sizeof name - 1] = 0;
    if (std::strcmp(name, view->labels[t]) != 0) {
      std::memcpy(view->labels[t], name, sizeof name);
      update(LabelRect(t));
    }
  }
}

// Paints from back to front: panel and label first, then edges, pictures and pointers on top. Odd
// panels are the even ones moved down by 25 pixels, the label's height, with the controls left at
// the same place.
void MixerWindow::PaintStrip(QPainter& p, int i) {
  const int x0 = StripX(i), L = x0 + 10, y = view->offsetY;
  const bool even = i % 2 == 0;
  const QRect panel = even ? Span(L, y + 10, x0 + 69, y + 475) : Span(L, y + 35, x0 + 69, y + 500);
  const QRect label = LabelRect(i);

  // 1. Panel and name label.
  p.fillRect(panel, kPanel);
  p.fillRect(label, kPanel);
  p.setPen(kDark);
  p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, FromWindows1252(view->labels[i]));

  // 2. Edges: dark below and left, white above and right, so strip and label stand out together.
  // Each line stops short of its end point, as the platform's line drawing does.
  const int right = x0 + 69;
  if (even) {
    p.setPen(kDark);
    LineTo(p, L, panel.top(), L, panel.bottom());
    LineTo(p, L, panel.bottom(), right, panel.bottom());
    LineTo(p, right, label.bottom(), label.right(), label.bottom());
    p.setPen(Qt::white);
    // The right edge starts below the label, leaving panel and label joined above it.
    LineTo(p, right, label.bottom(), right, panel.bottom());
    LineTo(p, label.left(), label.top(), label.right(), label.top());
    LineTo(p, label.right(), label.top(), label.right(), label.bottom());
  } else {
    p.setPen(kDark);
    // The left edge stops at the label, which runs on to the left from there.
    LineTo(p, L, panel.top(), L, label.top());
    LineTo(p, label.left(), label.bottom(), label.right(), label.bottom());
    LineTo(p, label.left(), label.top(), label.left(), label.bottom());
    p.setPen(Qt::white);
    LineTo(p, right, panel.top(), right, panel.bottom());
    LineTo(p, L, panel.top(), right, panel.top());
    LineTo(p, label.left(), label.top(), L, label.top());
  }

  // 3. Number, fader, knobs, switch, mute button and light.
  p.setPen(kDark);
  p.drawText(Span(L, y + 459, x0 + 69, y + 475), Qt::AlignCenter | Qt::TextSingleLine, QString::number(i + 1));
  DrawWhole(handles, p, QPoint(x0 + 28, y + 260), kFaderScalePicture);
  DrawWhole(handles, p, QPoint(x0 + 31, y + 385 - song.GetTrackVolume(i)), kFaderKnobPicture);
  // The picture starts 8 pixels left of the knob's hit area and 5 above it.
  for (int knobTop : {55, 105, 195}) DrawWhole(handles, p, QPoint(x0 + 18, y + knobTop), kBalanceKnobPicture);
  const int switchY = song.GetTrackBalanceOn(i) ? kBalanceSwitchOnY : kBalanceSwitchOffY;
  DrawPicture(handles, p, QPoint(x0 + 25, y + 175), kBalanceSwitchPicture, MixerPicture(kBalanceSwitchPicture),
              QRect(0, switchY, kBalanceSwitchWidth, kBalanceSwitchHeight));
  const int muteY = song.GetTrackMute(i) ? kMuteButtonMutedY : kMuteButtonPlayingY;
  DrawPicture(handles, p, QPoint(x0 + 18, y + 435), 106, MuteButtonPicture(),
              QRect(0, muteY, kMuteButtonSize, kMuteButtonSize));
  // The solo button is ours alone: no picture of the frame's table stands in for it.
  p.drawImage(SoloButtonRect(i).topLeft(), SoloButtonPicture(),
              QRect(0, song.GetTrackSolo(i) ? kSoloButtonSoloedY : kSoloButtonOffY, kSoloButtonSize, kSoloButtonSize));
  // The level picks a row of the meter picture, so it is kept within the rows that exist.
  const int level = std::clamp(view->activity[i], 0, kLevelMeterLevels - 1);
  DrawPicture(handles, p, QPoint(x0 + 40, y + 438), 111, LevelMeterPicture(),
              QRect(0, level * kLevelMeterHeight, kLevelMeterWidth, kLevelMeterHeight));

  // 4. Knob pointers.
  p.setPen(Qt::black);
  DrawPointer(p, x0 + 40, y + 74, SendAngle(GetTrackSend(song, i, kReverbSendController)));
  DrawPointer(p, x0 + 40, y + 124, SendAngle(GetTrackSend(song, i, kChorusSendController)));
  DrawPointer(p, x0 + 40, y + 214, BalanceAngle(song.GetTrackBalance(i)));
}

void MixerWindow::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // Keeps the strips out of the corner between the two bars, which neither bar covers.
  p.setClipRect(ClientRect());
  p.setFont(font());
  p.setBackgroundMode(Qt::TransparentMode);
  const int count = std::min(song.GetTrackCount(), 16);
  const QRect damaged = event->rect();
  for (int i = 0; i < count; ++i) {
    // A strip draws within x0 .. x0 + 69: only those the damaged area reaches are drawn.
    const int x0 = StripX(i);
    if (x0 + 70 <= damaged.left() || x0 > damaged.right()) continue;
    PaintStrip(p, i);
  }
}

// Tests the strips in order and stops at the first control hit. Fader and knobs open a history
// step and record the track in their drag field; mouseMoveEvent does the rest. Buttons act at once
// and set no drag. With all three fields reset first, at most one drag is active after a press.
void MixerWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  view->lastX = point.x();
  view->lastY = point.y();
  view->volumeDrag = -1;
  view->balanceDrag = -1;
  view->sendDrag = -1;
  const int count = std::min(song.GetTrackCount(), 16);
  for (int t = 0; t < count; ++t) {
    if (FaderCapRect(t).contains(point)) {
      // A fader drag is one step; it ends with the release.
      song.history.EndOpenSteps(song);
      song.history.BeginStep(song, "Volume");
      view->volumeDrag = t;
      setCursor(Qt::PointingHandCursor);
      TheValueTip().ShowTip(this, point.x(), point.y(), QString::asprintf("Volume: %i", song.GetTrackVolume(t)));
      return;
    }
    if (BalanceKnobRect(t).contains(point)) {
      // Closes any step still open before this drag opens its own.
      song.history.EndOpenSteps(song);
      song.history.BeginStep(song, "Balance");
      view->balanceDrag = t;
      setCursor(Qt::PointingHandCursor);
      // Shown relative to 63: a stored 0 reads -63, 63 reads 0 and 127 reads 64.
      TheValueTip().ShowTip(this, point.x(), point.y(),
                            QString::asprintf("Balance: %i", song.GetTrackBalance(t) - 63));
      return;
    }
    for (int controller : {kReverbSendController, kChorusSendController}) {
      const QRect knob = controller == kReverbSendController ? ReverbKnobRect(t) : ChorusKnobRect(t);
      if (!knob.contains(point)) continue;
      song.history.EndOpenSteps(song);
      song.history.BeginStep(song, SendStepName(controller));
      view->sendDrag = t;
      view->sendController = controller;
      setCursor(Qt::PointingHandCursor);
      TheValueTip().ShowTip(this, point.x(), point.y(),
                            SendTip(controller, std::max(0, GetTrackSend(song, t, controller))));
      return;
    }
    if (MuteButtonRect(t).contains(point)) {
      setCursor(Qt::PointingHandCursor);
      // The scope closes at the return, so each click is one step.
      EditStepScope step(song, "Muet");
      song.ToggleTrackMute(t);
      update(MuteButtonRect(t));
      return;
    }
    if (SoloButtonRect(t).contains(point)) {
      // A listening aid, not an edit: no undo step, the song stays unmodified.
      setCursor(Qt::PointingHandCursor);
      song.ToggleTrackSolo(t);
      update(SoloButtonRect(t));
      return;
    }
    if (BalanceSwitchRect(t).contains(point)) {
      setCursor(Qt::PointingHandCursor);
      EditStepScope step(song, "Balance");
      song.ToggleTrackBalanceOn(t);
      update(BalanceSwitchRect(t));
      return;
    }
  }
}

// The window class takes double clicks, and the mixer has nothing to do on one: the second
// press of a quick pair does not toggle a button again.
void MixerWindow::mouseDoubleClickEvent(QMouseEvent*) {}

void MixerWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const bool held = (event->buttons() & Qt::LeftButton) != 0;
  // Up is positive: moving from y 200 to 197 gives 3. Each drag branch moves lastY along, so the
  // delta is counted from the previous event, not from the press.
  const int delta = view->lastY - point.y();
  if (held && view->volumeDrag >= 0) {
    const int t = view->volumeDrag;
    setCursor(Qt::PointingHandCursor);
    song.ChangeTrackVolume(t, delta);
    view->lastY = point.y();
    const int x0 = StripX(t);
    // The cap's whole travel: from 258, its top at volume 127, down 167 pixels to the bottom of
    // the cap at volume 0. Old and new places are both covered.
    update(QRect(x0 + 31, view->offsetY + 258, 20, 167));
    TheValueTip().UpdateTip(QString::asprintf("Volume: %i", song.GetTrackVolume(t)));
  } else if (held && view->balanceDrag >= 0) {
    const int t = view->balanceDrag;
    setCursor(Qt::PointingHandCursor);
    song.ChangeTrackBalance(t, delta);
    view->lastY = point.y();
    update(BalanceKnobRect(t));
    TheValueTip().UpdateTip(QString::asprintf("Balance: %i", song.GetTrackBalance(t) - 63));
  } else if (held && view->sendDrag >= 0) {
    const int t = view->sendDrag, controller = view->sendController;
    setCursor(Qt::PointingHandCursor);
    // Only a move turns the knob: a press alone leaves an untouched track without the event.
    if (delta != 0) ChangeTrackSend(song, t, controller, delta);
    view->lastY = point.y();
    update(controller == kReverbSendController ? ReverbKnobRect(t) : ChorusKnobRect(t));
    TheValueTip().UpdateTip(SendTip(controller, std::max(0, GetTrackSend(song, t, controller))));
  } else if (view->volumeDrag >= 0 || view->balanceDrag >= 0 || view->sendDrag >= 0) {
    // The button is up but a drag is still recorded: its release never arrived here.
    EndDrag();
  }
}

void MixerWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The label is left to expire by itself.
  EndDrag();
}

// Also runs on the release after a press that hit a button or nothing; it then restores the cursor
// and closes whatever step is open.
void MixerWindow::EndDrag() {
  setCursor(Qt::ArrowCursor);
  view->volumeDrag = -1;
  view->balanceDrag = -1;
  view->sendDrag = -1;
  song.history.EndOpenSteps(song);
}

void MixerWindow::closeEvent(QCloseEvent* event) {
  view->closing = 1;
  // The number must be read now: once the close is accepted the client renumbers its children.
  view->childId = MdiChildId(this);
  QWidget::closeEvent(event);
}

// Null when no mixer is open or the handle names another kind of widget.
MixerWindow* TheMixerWindow(const ShellHandles& handles) { return qobject_cast<MixerWindow*>(handles.mixer.data()); }

// Keeps a single mixer per set of handles: one already open is brought forward and returned. Null
// comes back without an MDI area to hold a new one, or when adding the child fails.
MixerWindow* OpenMixerWindow(QMdiArea* client, const WindowContext& context) {
  if (auto* open = qobject_cast<MixerWindow*>(context.handles.mixer.data())) {
    ActivateMdiChild(client, open);
    return open;
  }
  if (!client) return nullptr;
  auto* window = new MixerWindow(std::make_unique<MixerView>(), context);
  // Set before the window joins the client; if that fails, the destructor clears it again.
  context.handles.mixer = window;
  LinkMdiSong(client, context.song);
  QMdiSubWindow* child = AddMdiChild(client, window);
  if (!child) {
    delete window;
    return nullptr;
  }
  window->update();
  return window;
}
