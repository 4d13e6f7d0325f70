/*
 * Smooths a point stream by holding recent found points in a capped queue and taking each axis's
 * median. Next copies the values out for Median to reorder, so the queue keeps frame order. The
 * result can pair one frame's x with another's y.
 */
#include "estimation/point_smoother.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trellon {

namespace {

// The median of whole-pixel values; the two middle ones' mean, rounded, for an even count.
int Median(std::vector<int> values) {
  const size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + half, values.end());
  const int upper = values[half];
  if (values.size() % 2 == 1) return upper;
  // nth_element leaves nothing larger before `half`, so the maximum there is the lower middle
  // value: 10 and 20 give 15.
  const int lower = *std::max_element(values.begin(), values.begin() + half);
  return static_cast<int>(std::lround(0.5 * (lower + upper)));
}

}  // namespace

PointSmoother::PointSmoother(int frames) : frames_(std::clamp(frames, 1, kMaxSmoothFrames)) {}

VanishingPoint PointSmoother::Next(bool found, VanishingPoint point) {
  if (!found) {
    if (++missed_ >= frames_) Reset();
    return VanishingPoint{0, 0};
  }
  missed_ = 0;
  window_.push_back(point);
  if (static_cast<int>(window_.size()) > frames_) window_.pop_front();
  std::vector<int> xs, ys;
  xs.reserve(window_.size());
  ys.reserve(window_.size());
  for (const VanishingPoint& p : window_) {
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  return VanishingPoint{Median(std::move(xs)), Median(std::move(ys))};
}

void PointSmoother::Reset() {
  window_.clear();
  missed_ = 0;
}

}  // namespace trellon
