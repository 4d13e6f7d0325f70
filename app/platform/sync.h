// The lock and the sleep of the shell's capture operations.
#ifndef TRELLON_APP_PLATFORM_SYNC_H_
#define TRELLON_APP_PLATFORM_SYNC_H_

#include <chrono>
#include <mutex>
#include <thread>

namespace trellon {

// The process-wide lock around the video-file capture slot; it waits without limit.
inline std::mutex& CaptureLock() {
  static std::mutex lock;
  return lock;
}

inline void SleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace trellon

#endif  // TRELLON_APP_PLATFORM_SYNC_H_
