#pragma once
// The mixer: one channel strip per track with the instrument playing at the current position,
// a volume fader, a balance knob and its switch, a mute and a solo button, an activity light and
// the strip number. It holds no values of its own: volume, balance, the switch and mute are the song's,
// and playback turns their changes into controller messages. At most one exists; its handle is
// the shell handles' mixer.
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

#include "ui/window_context.h"
#include "views/scroll_steps.h"
#include "views/wheel_steps.h"

class CMidiEngine;
class CSong;
class MixerOutputLists;
class QMdiArea;
class QScrollBar;

// The view state of the mixer, made when the window opens and freed with it.
struct MixerView {
  int offsetX = 0;       // horizontal scroll offset, 0 or negative
  int offsetY = 0;       // vertical scroll offset, 0 or negative
  int volumeDrag = -1;   // track whose fader is dragged, -1 for none
  int balanceDrag = -1;  // track whose balance knob is dragged, -1 for none
  int sendDrag = -1;     // track whose reverb or chorus knob is dragged, -1 for none
  int sendController = 0;  // the controller of that knob (91 reverb, 93 chorus)
  int closing = 0;       // set on the close request
  int lastX = 0, lastY = 0;
  char labels[16][32] = {};        // instrument shown on each strip (Windows-1252)
  std::array<int, 16> activity{};  // level of each strip's light, 0 to 4
  std::array<int, 16> decay{};     // timer-1 runs since the light's notes stopped
  std::array<int, 16> shownButtons{};  // mute and solo as last painted (bit 0 mute, bit 1 solo)
  int childId = 0;                 // multiple-document number, kept when the close is requested
};

class MixerWindow final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kStripWidth = 60;
  static constexpr int kContentHeight = 530;
  static constexpr int kActivityPeriodMs = 10;
  static constexpr int kNamePeriodMs = 100;
  static constexpr int kDecayRuns = 8;  // a light falls one level after 9 silent runs (90 ms)
  static constexpr int kScrollBarExtent = 16;

  MixerWindow(std::unique_ptr<MixerView> view, const WindowContext& context, QWidget* parent = nullptr);
  ~MixerWindow() override;

  MixerView& View() { return *view; }
  CSong& Song() const { return song; }
  QScrollBar* HorizontalBar() const { return horizontalBar; }
  QScrollBar* VerticalBar() const { return verticalBar; }
  // The area the strips are drawn in: the window without its scroll bars.
  QRect ClientRect() const;
  int ContentWidth() const;
  int TrackCount() const;
  // The output lists under the strips (mixer_output_lists.h).
  MixerOutputLists* OutputLists() const { return outputLists; }

  // Places of strip i in client coordinates (hit rectangles: right and bottom exclusive).
  int StripX(int track) const { return view->offsetX + kStripWidth * track; }
  QRect FaderCapRect(int track) const;
  QRect BalanceKnobRect(int track) const;
  // The two knobs above the balance: the track's reverb send (top) and chorus send.
  QRect ReverbKnobRect(int track) const;
  QRect ChorusKnobRect(int track) const;
  QRect MuteButtonRect(int track) const;
  // Below the mute button, clear of the strip number.
  QRect SoloButtonRect(int track) const;
  QRect BalanceSwitchRect(int track) const;
  QRect LabelRect(int track) const;

  // One run of each timer (the timers call them; tests may too).
  void UpdateActivity();
  void UpdateNames();
  void UpdateScrollBars();

  using ScrollCode = ::ScrollCode;
  void Scroll(Qt::Orientation orientation, ScrollCode code);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Scrolls and zooms as the bars and the zoom buttons do.
  void wheelEvent(QWheelEvent* event) override;

private:
  void PaintStrip(QPainter& p, int track);
  void EndDrag();

  std::unique_ptr<MixerView> view;
  CSong& song;
  CMidiEngine& engine;
  ShellHandles& handles;
  QScrollBar* horizontalBar = nullptr;
  QScrollBar* verticalBar = nullptr;
  WheelStepCounter wheel;
  QTimer activityTimer;  // timer 1
  QTimer nameTimer;      // timer 2
  MixerOutputLists* outputLists = nullptr;
};

// Opens the mixer in client, or activates it when it is already open. Returns the window (the
// widget inside its child window), or null when it could not be made.
MixerWindow* OpenMixerWindow(QMdiArea* client, const WindowContext& context);
// The open mixer, or null.
MixerWindow* TheMixerWindow(const ShellHandles& handles);
