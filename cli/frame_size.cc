#include "cli/frame_size.h"

namespace trellon::cli {

int FrameWorkingHeight(int width, int height) {
  const float scale = static_cast<float>(width / static_cast<double>(kFrameWorkingWidth));
  return static_cast<int>(static_cast<float>(height) / scale);
}

}  // namespace trellon::cli
