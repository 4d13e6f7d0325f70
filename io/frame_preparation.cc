/*
 * Tests a frame for being empty, then for its pixel format, then for its size, and writes to the
 * outputs only after all three have passed. The source image is filled first and the working image
 * is resized from it, not from the frame, so the resize works on three channels whatever came in.
 */
#include "io/frame_preparation.h"

#include <opencv2/imgproc.hpp>

#include "io/frame_size.h"

namespace trellon {

namespace {
std::string SizeText(const cv::Mat& frame) {
  return std::to_string(frame.cols) + "x" + std::to_string(frame.rows);
}
}  // namespace

bool PrepareFrame(const cv::Mat& frame, cv::Mat* source, cv::Mat* work, std::string* reason) {
  if (frame.empty()) {
    *reason = "an empty frame cannot be estimated";
    return false;
  }
  if (frame.depth() != CV_8U ||
      (frame.channels() != 1 && frame.channels() != 3 && frame.channels() != 4)) {
    *reason =
        "a " + SizeText(frame) + " frame that is not 8-bit gray or colour cannot be estimated";
    return false;
  }
  const int workHeight = FrameWorkingHeight(frame.cols, frame.rows);
  // A 1280x1 frame has s = 2 and 1 / 2 truncates to 0, so it is too flat; 1x5 gives 3200, above
  // 2560, so it is too narrow.
  if (!IsWorkableFrameSize(frame.cols, frame.rows)) {
    *reason = workHeight < 1
                  ? "a " + SizeText(frame) + " frame is too flat to resize to a width of 640"
                  : "a " + SizeText(frame) +
                        " frame is too narrow: at a width of 640 it would be " +
                        std::to_string(workHeight) + " pixels high, more than " +
                        std::to_string(kMaxFrameWorkingHeight);
    return false;
  }
  if (frame.channels() == 3) {
    *source = frame.clone();
  } else {
    // Converting straight into *source could reuse its old buffer; a local image gives it new
    // pixels, as clone() does.
    cv::Mat colour;
    cv::cvtColor(frame, colour, frame.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
    *source = colour;
  }
  // A fresh image rather than create() on the old one, so that nobody else holding the old buffer
  // sees it change format under them.
  if (work->cols != kFrameWorkingWidth || work->rows != workHeight || work->type() != CV_8UC3) {
    *work = cv::Mat(workHeight, kFrameWorkingWidth, CV_8UC3);
  }
  cv::resize(*source, *work, work->size(), 0, 0, cv::INTER_LINEAR);
  return true;
}

}  // namespace trellon
