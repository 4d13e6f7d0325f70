#include "estimation/frame_run.h"

#include "estimation/estimate_marks.h"
#include "io/frame_preparation.h"

namespace trellon {

double FrameRunResult::Milliseconds() const {
  return std::chrono::duration<double, std::milli>(finished - started).count();
}

bool RunVideoFrame(const FrameRunParts& parts, const cv::Mat& frame, FrameRunResult* result,
                   std::string* refused) {
  std::string reason;
  if (!PrepareFrame(frame, &parts.sourceImage->image(), &parts.workImage->image(), &reason)) {
    if (refused != nullptr) *refused = reason;
    return false;
  }
  result->started = std::chrono::steady_clock::now();
  parts.estimator->Estimate(*parts.workImage);
  result->finished = std::chrono::steady_clock::now();
  result->estimate = parts.estimator->result();
  DrawFrameMark(&parts.workImage->image(), result->estimate.point);
  return true;
}

}  // namespace trellon
