// A steady video point: a causal running median of the latest frames' estimates, each axis on its
// own. The median ignores a frame whose point jumps away while most of the window agrees, and
// follows a real move once most of the window has made it. Lag: on steady motion the median of N
// frames sits (N - 1) / 2 frames behind the per-frame point (2 frames for the default 5); a jump
// is followed after N / 2 + 1 frames (3 for 5). Frames without an estimate stay without one and
// do not enter the window; N of them in a row empty it, so an old point does not carry over into
// another scene. One smoother per video stream; not thread-safe.
#ifndef TRELLON_ESTIMATION_POINT_SMOOTHER_H_
#define TRELLON_ESTIMATION_POINT_SMOOTHER_H_

#include <deque>

#include "pipeline/vanishing_point.h"

namespace trellon {

// The window a user gets without saying: heavier smoothing lags further on fast motion.
constexpr int kDefaultSmoothFrames = 5;
constexpr int kMaxSmoothFrames = 99;

class PointSmoother {
 public:
  // `frames`: the window, 1 (no smoothing) to kMaxSmoothFrames.
  explicit PointSmoother(int frames = kDefaultSmoothFrames);

  int frames() const { return frames_; }
  // The smoothed point of the next frame, whose own estimate is `point` (`found` false for none:
  // the result is then (0, 0), as the frame's own).
  VanishingPoint Next(bool found, VanishingPoint point);
  // Forgets every frame: the next one starts afresh (another video).
  void Reset();

 private:
  int frames_;
  int missed_ = 0;  // frames without an estimate since the latest with one
  std::deque<VanishingPoint> window_;
};

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_POINT_SMOOTHER_H_
