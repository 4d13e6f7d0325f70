#include "io/frame_size.h"

#include <climits>

namespace trellon {

int FrameWorkingHeight(int width, int height) {
  const float scale = static_cast<float>(width / static_cast<double>(kFrameWorkingWidth));
  const float workingHeight = static_cast<float>(height) / scale;
  // Converting a float beyond int's range is undefined; such a height is far outside the range
  // anyway (the largest float below 2^31 is 2147483520).
  if (!(workingHeight < 2147483520.0f)) return INT_MAX;
  return static_cast<int>(workingHeight);
}

bool IsWorkableFrameSize(int width, int height) {
  if (width < 1 || height < 1) return false;
  const int workingHeight = FrameWorkingHeight(width, height);
  return workingHeight >= 1 && workingHeight <= kMaxFrameWorkingHeight;
}

}  // namespace trellon
