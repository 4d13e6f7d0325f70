// The frame run's working size, shared by the dialog and the command line: every video or camera
// frame is resized to a width of 640 pixels, its height scaled as the frame run computes it in
// single precision.
#ifndef TRELLON_IO_FRAME_SIZE_H_
#define TRELLON_IO_FRAME_SIZE_H_

namespace trellon {

inline constexpr int kFrameWorkingWidth = 640;
// Working heights beyond this (frames narrower than 1:4, such as a 1-pixel-wide strip, which
// would become 640 x 640N) are refused rather than blown up into pictures of gigabytes. A 9:16
// portrait frame (640 x 1137) stays well inside.
inline constexpr int kMaxFrameWorkingHeight = 4 * kFrameWorkingWidth;

// trunc(height / s) with s = width / 640 computed in double and stored as float, the division in
// single precision: 960x540 gives 360, 720x480 gives 426. Below 1 the frame is outside the
// system's range (flatter than 640:1); a quotient beyond int's range gives INT_MAX.
int FrameWorkingHeight(int width, int height);

// True when a frame of this size has a working height from 1 to kMaxFrameWorkingHeight; frames
// outside are beyond the system's range and are not processed.
bool IsWorkableFrameSize(int width, int height);

}  // namespace trellon

#endif  // TRELLON_IO_FRAME_SIZE_H_
