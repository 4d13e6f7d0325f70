/*
 * Redraws a single progress line as pictures finish. Step counts and draws under one mutex, so
 * workers cannot interleave their output or lose a count; Finish belongs after the last Step.
 */
#include "evaluation/progress.h"

#include <cmath>
#include <cstdio>

namespace trellon {

namespace {
// Redraw at most this often: a terminal is slow next to a fast batch.
constexpr std::chrono::milliseconds kRedrawInterval(200);
}  // namespace

std::string FormatProgress(int done, int total, double seconds) {
  char text[128];
  // Without a finished picture or elapsed time there is no rate to divide by.
  if (done <= 0 || seconds <= 0) {
    std::snprintf(text, sizeof text, "%d/%d pictures", done, total);
    return text;
  }
  const double rate = done / seconds;
  // For 10 of 30 pictures in 4 s the rate is 2.5/s, leaving 20 / 2.5 = 8 s.
  const long left = std::lround((total - done) / rate);
  std::snprintf(text, sizeof text, "%d/%d pictures, %.1f/s, %ld s left", done, total, rate, left);
  return text;
}

Progress::Progress(Console& console, int total)
    : console_(console),
      total_(total),
      enabled_(console.errIsTerminal()),
      start_(std::chrono::steady_clock::now()),
      lastShown_(start_) {}

void Progress::Step() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  const auto now = std::chrono::steady_clock::now();
  // The last picture skips the interval check, so the line ends on the full count.
  if (done_ < total_ && now - lastShown_ < kRedrawInterval) return;
  lastShown_ = now;
  shown_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // Returns to the line's start and erases it, so a shorter text leaves no remains.
  console_.ErrorRaw("\r\033[K" + FormatProgress(done_, total_, seconds));
}

void Progress::Finish() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (shown_) console_.ErrorRaw("\n");
  shown_ = false;
}

}  // namespace trellon
