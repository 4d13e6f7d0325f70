// The frame run's preparation of one decoded frame: copy it into the source holder as 3-channel
// 8-bit colour and resize it, bilinear, into the working holder at a width of 640 and the working
// height of FrameWorkingHeight. The dialog, the video command and the video fuzz target share it.
#ifndef TRELLON_EVALUATION_FRAME_RUN_H_
#define TRELLON_EVALUATION_FRAME_RUN_H_

#include <opencv2/core.hpp>
#include <string>

#include "pipeline/image_holder.h"

namespace trellon {

// Accepts 8-bit frames of 1, 3 or 4 channels. Returns false, with *reason a sentence naming the
// frame's size or format and the holders left as they were, for an empty frame, another format,
// or a working height outside 1..kMaxFrameWorkingHeight.
bool PrepareFrame(const cv::Mat& frame, ImageHolder& source, ImageHolder& work,
                  std::string* reason);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_FRAME_RUN_H_
