#include "app/platform/window_timers.h"

#include <QTimerEvent>

namespace trellon {

void WindowTimers::SetTimer(int id, int periodMs) {
  // Precise timers: the video loop's 33 ms period should not drift by the coarse 5 % slack.
  timers_[id].start(periodMs, Qt::PreciseTimer, this);
}

void WindowTimers::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second.stop();
}

bool WindowTimers::IsActive(int id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second.isActive();
}

void WindowTimers::timerEvent(QTimerEvent* event) {
  for (auto& [id, timer] : timers_) {
    if (timer.timerId() == event->timerId()) {
      onTick_(id);
      return;
    }
  }
  QObject::timerEvent(event);
}

}  // namespace trellon
