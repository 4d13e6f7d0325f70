// The frame run's working size: every frame is resized to a width of 640 pixels, keeping its
// aspect as the dialog computes it in single precision.
#ifndef TRELLON_CLI_FRAME_SIZE_H_
#define TRELLON_CLI_FRAME_SIZE_H_

namespace trellon::cli {

inline constexpr int kFrameWorkingWidth = 640;
// Working heights beyond this (frames narrower than 1:4, such as a 1-pixel-wide strip, which
// would become 640 x 640N) are refused rather than blown up into pictures of gigabytes.
inline constexpr int kMaxFrameWorkingHeight = 4 * kFrameWorkingWidth;

// trunc(height / s) with s = width / 640 computed in double and stored as float, the division in
// single precision: 960x540 gives 360, 720x480 gives 426. Below 1 the frame is outside the
// system's range (flatter than 640:1); a quotient beyond int's range gives INT_MAX.
int FrameWorkingHeight(int width, int height);

}  // namespace trellon::cli

#endif  // TRELLON_CLI_FRAME_SIZE_H_
