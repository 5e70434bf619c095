#include "ui/view_pace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <algorithm>

#include "engine/midi_engine.h"
#include "model/song.h"

ViewPace& ViewPace::Instance() {
  static ViewPace* pace = new ViewPace();  // lives as long as the application's event loop
  return *pace;
}

ViewPace::ViewPace() {
  resting.setInterval(kRestingPeriodMs);
  resting.setTimerType(Qt::CoarseTimer);
  connect(&resting, &QTimer::timeout, this, [this] { Rest(); });
  resting.start();
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

void ViewPace::Add(QTimer* timer, std::function<void()> poll, std::function<bool()> moving) {
  paced.erase(std::remove_if(paced.begin(), paced.end(), [](const Paced& p) { return p.timer.isNull(); }), paced.end());
  paced.push_back({timer, std::move(poll), std::move(moving)});
  if (busy) {
    timer->start();
  } else {
    timer->stop();
  }
}

void ViewPace::Watch(const CSong& watchedSong, const CMidiEngine& watchedEngine) {
  song = &watchedSong;
  engine = &watchedEngine;
}

bool ViewPace::Moving() const {
  if (engine != nullptr && (engine->playing.load() != 0 || engine->recording.load() != 0)) return true;
  if (song != nullptr) {
    const int tracks = std::min(song->GetTrackCount(), 16);
    for (int t = 0; t < tracks; ++t) {
      if (song->GetActivityLevel(t) > 0) return true;
    }
  }
  for (const Paced& p : paced) {
    if (!p.timer.isNull() && p.moving && p.moving()) return true;
  }
  return false;
}

void ViewPace::Follow() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  bool wanted = busy;
  if (Moving()) {
    wanted = true;
    quietSinceMs = now;
  } else if (!busy || now - quietSinceMs >= kLingerMs) {
    wanted = false;
  }
  if (wanted == busy) return;
  busy = wanted;
  for (const Paced& p : paced) {
    if (p.timer.isNull()) continue;
    if (busy) {
      p.timer->start();
    } else {
      p.timer->stop();
    }
  }
}

void ViewPace::Rest() {
  const bool wasBusy = busy;
  Follow();
  // Busy timers poll by themselves; one that just stopped or started gets one poll from here.
  if (busy && wasBusy) return;
  // A poll may close a window, and with it other paced timers: each is checked before its poll.
  const std::vector<Paced> polls = paced;
  for (const Paced& p : polls) {
    if (!p.timer.isNull()) p.poll();
  }
}

void ViewPace::PollNow() {
  pollQueued = false;
  Rest();
}

bool ViewPace::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
      // After the event is handled (it may start playing or move the position).
      if (!pollQueued) {
        pollQueued = true;
        QTimer::singleShot(0, this, [this] { PollNow(); });
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
