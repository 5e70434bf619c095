/*
 * Compares the watched parts before and after the view handles mouse input, and signals each
 * difference. The event filter takes the first snapshot and queues Compare(), which takes the
 * second; the constructor's own connection turns the signal into an announcement.
 */
#include "views/accessibility/change_announcer.h"

#include <QAccessible>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "views/accessibility/accessible_parts.h"

namespace {
bool watchWithoutReader = false;
}  // namespace

void ChangeAnnouncer::WatchWithoutReader(bool on) { watchWithoutReader = on; }

ChangeAnnouncer::ChangeAnnouncer(QWidget* owner, std::function<std::vector<WatchedPart>()> watchedParts)
    : QObject(owner), view(owner), parts(std::move(watchedParts)) {
  view->installEventFilter(this);
  connect(this, &ChangeAnnouncer::Changed, this, [this](quintptr key, bool isSwitch) {
    PartsAccessible* accessible = PartsOf(view);
    if (accessible == nullptr) return;
    if (isSwitch) {
      QAccessible::State changed;
      changed.checked = true;
      accessible->AnnounceState(key, changed);
    } else {
      accessible->AnnounceValue(key);
    }
  });
}

bool ChangeAnnouncer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      break;
    default:
      return false;
  }
  // Nobody listens: nothing to note.
  if (pending || !(watchWithoutReader || QAccessible::isActive())) return false;
  // Only the first mouse event before the comparison takes the snapshot. If a value goes 10, 12,
  // 15 in that time, one change from 10 is signalled. Returning false lets the view handle the
  // event.
  before = parts();
  pending = true;
  QTimer::singleShot(0, this, [this] { Compare(); });
  return false;
}

void ChangeAnnouncer::Compare() {
  pending = false;
  const std::vector<WatchedPart> now = parts();
  const std::vector<WatchedPart> was = std::move(before);
  before.clear();
  // Parts are paired by position, and the key check drops pairs where the list itself shifted in
  // between.
  for (size_t i = 0; i < now.size() && i < was.size(); ++i) {
    if (now[i].key == was[i].key && now[i].value != was[i].value) emit Changed(now[i].key, now[i].isSwitch);
  }
}
