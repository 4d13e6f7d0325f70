/*
 * Prepares a frame in the caller's images, estimates it, smooths the point if asked, and draws the
 * mark last, because the mark changes the very image the estimator reads.
 */
#include "estimation/frame_run.h"

#include "estimation/estimate_marks.h"
#include "io/frame_preparation.h"

namespace trellon {

bool RunVideoFrame(const FrameRunParts& parts, const cv::Mat& frame, FrameRunResult* result,
                   std::string* refused) {
  std::string reason;
  if (!PrepareFrame(frame, &parts.sourceImage->image(), &parts.workImage->image(), &reason)) {
    if (refused != nullptr) *refused = reason;
    return false;
  }
  RunTimedEstimate(parts.estimator, *parts.workImage, result);
  // Saved before the smoother replaces the point.
  result->raw = result->estimate.point;
  if (parts.smoother != nullptr) {
    // Called for frames without an estimate too, with `found` telling them apart.
    result->estimate.point = parts.smoother->Next(result->estimate.found, result->raw);
  }
  DrawFrameMark(&parts.workImage->image(), result->estimate.point);
  return true;
}

}  // namespace trellon
