// The frame run that the dialog, the command line and the Python module all make for a video or
// camera frame: prepare the frame (3-channel copy, resized bilinear to a width of 640), estimate
// the working image with the chosen method, timed alone, and mark the estimate on the working image
// as a white ring. The twin of the still-picture run (still_run.h); points are in the working
// image's pixels.
#ifndef TRELLON_ESTIMATION_FRAME_RUN_H_
#define TRELLON_ESTIMATION_FRAME_RUN_H_

#include <chrono>
#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "estimation/method_estimator.h"
#include "estimation/method_run.h"
#include "estimation/point_smoother.h"
#include "pipeline/image_holder.h"

namespace trellon {

// With a smoother the estimate's point is the smoothed one, marked on the frame; `raw` is always
// the frame's own estimate.
struct FrameRunResult : MethodRun {
  VanishingPoint raw;
};

// What one frame run works with (the dialog's members, or a runner's). Nothing is owned.
struct FrameRunParts {
  MethodEstimator* estimator;
  ImageHolder* sourceImage;           // receives the frame as 3-channel colour
  ImageHolder* workImage;             // the resized frame, estimated and marked
  PointSmoother* smoother = nullptr;  // the stream's, to steady the point; null for none
};

// Returns false, running nothing and leaving the images as they were, for a frame outside the
// system's range (empty, not 8-bit gray or colour, too flat or too narrow at a width of 640), with
// *refused saying why. `refused` may be null.
bool RunVideoFrame(const FrameRunParts& parts, const cv::Mat& frame, FrameRunResult* result,
                   std::string* refused);

// The parts of a frame run owned together, for a program without a dialog.
class FrameRunner {
 public:
  // `inspection` is not owned and must outlive the runner; null for none. `options` must be valid
  // (MethodOptions::IsValid).
  explicit FrameRunner(Inspection* inspection, EstimationMethod method = kDefaultMethod,
                       const MethodOptions& options = MethodOptions())
      : edges_(inspection, options.edges), method_(&edges_, inspection, method, options) {}

  bool Run(const cv::Mat& frame, FrameRunResult* result, std::string* refused) {
    return RunVideoFrame({&method_, &sourceImage_, &workImage_, smoother_.get()}, frame, result,
                         refused);
  }
  // Steadies the points of the frames from now on over `frames` frames (PointSmoother); 0 for
  // none.
  void SetSmoothing(int frames) {
    smoother_ = frames > 0 ? std::make_unique<PointSmoother>(frames) : nullptr;
  }
  // The marked working image of the latest run.
  const cv::Mat& markedFrame() const { return workImage_.image(); }
  MethodEstimator& methodEstimator() { return method_; }

 private:
  VanishingPointEstimator edges_;
  MethodEstimator method_;
  ImageHolder sourceImage_;
  ImageHolder workImage_;
  std::unique_ptr<PointSmoother> smoother_;
};

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_FRAME_RUN_H_
