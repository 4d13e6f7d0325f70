// Window timers keyed by small integer ids, as the dialog's timer loop expects them: SetTimer arms
// (or re-arms) the timer with a period in milliseconds, KillTimer stops it. Ticks arrive as calls
// of the handler on the GUI thread, one at a time; after KillTimer no tick of that id arrives, and
// ticks never pile up while the thread is busy.
#ifndef TRELLON_APP_PLATFORM_WINDOW_TIMERS_H_
#define TRELLON_APP_PLATFORM_WINDOW_TIMERS_H_

#include <QBasicTimer>
#include <QObject>
#include <functional>
#include <map>

namespace trellon {

class WindowTimers : public QObject {
 public:
  explicit WindowTimers(std::function<void(int id)> onTick) : onTick_(std::move(onTick)) {}

  void SetTimer(int id, int periodMs);
  void KillTimer(int id);
  bool IsActive(int id) const;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  std::function<void(int)> onTick_;
  std::map<int, QBasicTimer> timers_;  // by id
};

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_WINDOW_TIMERS_H_
