// The frame run's preparation of one decoded frame: copy it into the source image as 3-channel
// 8-bit colour and resize it, bilinear, into the working image at a width of 640 and the working
// height of FrameWorkingHeight. The dialog, the video command and the video fuzz target share it.
#ifndef TRELLON_IO_FRAME_PREPARATION_H_
#define TRELLON_IO_FRAME_PREPARATION_H_

#include <opencv2/core.hpp>
#include <string>

namespace trellon {

// Accepts 8-bit frames of 1, 3 or 4 channels. Returns false, with *reason a sentence naming the
// frame's size or format and the holders left as they were, for an empty frame, another format,
// or a working height outside 1..kMaxFrameWorkingHeight.
// `source` receives a fresh 3-channel copy of the frame; `work` keeps its buffer when it already
// has the working size and format (an image holder's image may be passed for either).
bool PrepareFrame(const cv::Mat& frame, cv::Mat* source, cv::Mat* work, std::string* reason);

}  // namespace trellon

#endif  // TRELLON_IO_FRAME_PREPARATION_H_
