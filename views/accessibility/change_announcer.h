#pragma once
// Tells a screen reader what the mouse changed in a painted view: a fader dragged, a knob turned
// with the wheel, a mute or solo button clicked. Before a mouse event reaches the view the parts'
// values and switches are noted; at the next turn of the event loop those that changed are
// announced (a value change, or a change of the checked state). The keys announce their own
// changes, so only the mouse is watched.
#include <QObject>
#include <functional>
#include <vector>

class QWidget;

struct WatchedPart {
  quintptr key = 0;
  int value = 0;
  bool isSwitch = false;  // announced as a checked-state change, else as a value change
};

class ChangeAnnouncer final : public QObject {
  Q_OBJECT
public:
  // Made as a child of view; parts gives the parts to watch with their values now. While no
  // reader listens (QAccessible::isActive), nothing is noted.
  ChangeAnnouncer(QWidget* view, std::function<std::vector<WatchedPart>()> parts);
  // Notes and signals the changes even with no reader (the tests, which have no bus).
  static void WatchWithoutReader(bool on);

signals:
  // A part the mouse changed; the view's accessible interface announces it.
  void Changed(quintptr key, bool isSwitch);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Compare();

  QWidget* view;
  std::function<std::vector<WatchedPart>()> parts;
  std::vector<WatchedPart> before;
  bool pending = false;
};
