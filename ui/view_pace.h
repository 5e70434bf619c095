#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

class CSong;
class CMidiEngine;

// The pace of the views' polling timers. While the song plays or records, or a view shows
// something in motion (an activity light lit or fading), each paced timer runs at its own
// interval. Otherwise the timers rest
// and one tick every kRestingPeriodMs polls for them all, and every key or button the user
// presses or releases brings one more at once: the interface thread then wakes about ten times
// a second instead of a hundred and more, and still answers what the user does without delay.
class ViewPace final : public QObject {
public:
  static constexpr int kRestingPeriodMs = 100;
  // After the last motion the timers keep their own pace this long.
  static constexpr int kLingerMs = 500;

  static ViewPace& Instance();
  // Paces `timer`, whose interval is its period while the views are busy; `poll` is what its
  // timeout does; `moving`, when given, tells that the view shows something in motion. The
  // timer is left out once destroyed.
  void Add(QTimer* timer, std::function<void()> poll, std::function<bool()> moving = {});
  // Whether the timers run at their own pace now.
  bool Busy() const { return busy; }
  // Polls at once and follows the transport (what an input event brings).
  void PollNow();
  // The song and engine whose transport and track activity move the views (the frame's); none
  // until the frame links them.
  void Watch(const CSong& watchedSong, const CMidiEngine& watchedEngine);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  ViewPace();
  struct Paced {
    QPointer<QTimer> timer;
    std::function<void()> poll;
    std::function<bool()> moving;
  };
  // Something moves: playing, recording, a track's activity, a view's own motion.
  bool Moving() const;
  void Rest();
  void Follow();

  std::vector<Paced> paced;
  const CSong* song = nullptr;
  const CMidiEngine* engine = nullptr;
  QTimer resting;
  bool busy = false;
  bool pollQueued = false;
  qint64 quietSinceMs = 0;
};
