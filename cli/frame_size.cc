#include "cli/frame_size.h"

#include <climits>

namespace trellon::cli {

int FrameWorkingHeight(int width, int height) {
  const float scale = static_cast<float>(width / static_cast<double>(kFrameWorkingWidth));
  const float workingHeight = static_cast<float>(height) / scale;
  // Converting a float beyond int's range is undefined; such a height is far outside the range
  // anyway (the largest float below 2^31 is 2147483520).
  if (!(workingHeight < 2147483520.0f)) return INT_MAX;
  return static_cast<int>(workingHeight);
}

}  // namespace trellon::cli
