// The batch's progress line on the error stream: pictures done of total, pictures per second and
// the time left, rewritten in place. Only on a terminal; silent when the stream is a file or pipe.
#ifndef TRELLON_EVALUATION_PROGRESS_H_
#define TRELLON_EVALUATION_PROGRESS_H_

#include <chrono>
#include <mutex>
#include <string>

#include "evaluation/console.h"

namespace trellon {

// "12/24 pictures, 3.4/s, 4 s left"
std::string FormatProgress(int done, int total, double seconds);

class Progress {
 public:
  Progress(Console& console, int total);
  // One more picture finished; safe to call from several workers.
  void Step();
  // Ends the line.
  void Finish();

 private:
  Console& console_;
  const int total_;
  const bool enabled_;
  const std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastShown_;
  int done_ = 0;
  bool shown_ = false;
  std::mutex mutex_;
};

}  // namespace trellon

#endif  // TRELLON_EVALUATION_PROGRESS_H_
