#pragma once
// The mixer from the keyboard: Tab and Shift+Tab go from strip to strip (round the end), Up and
// Down move the strip's fader by one (Page Up and Page Down by ten), Left and Right its balance,
// M its mute and B its balance switch, each change one undo step, and S its solo (no step).
// While the keyboard works the mixer a dotted frame marks the strip, scrolled into view, and a
// screen reader is told its fader has the focus and which part each key changed.
#include <QObject>

class MixerWindow;
class QWidget;

class MixerKeyboard final : public QObject {
  Q_OBJECT
public:
  // Made as a child of the mixer, whose keys and focus it watches; the mixer takes the focus.
  explicit MixerKeyboard(MixerWindow* mixer);

  int Strip() const { return strip; }
  // Handles a key; 1 when it was one of the mixer's.
  int Press(int key, Qt::KeyboardModifiers modifiers);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void GoTo(int newStrip);
  void ShowFrame();

  MixerWindow* mixer;
  int strip = 0;
  bool keyboardInUse = false;  // as in the arrangement: the mouse's picture stays as it was
  QWidget* frame = nullptr;
};

// The keyboard handler of a mixer, or null.
MixerKeyboard* KeyboardOf(const MixerWindow* mixer);
