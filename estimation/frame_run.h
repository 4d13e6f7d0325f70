// The frame run that the dialog, the command line and the Python module all make for a video or
// camera frame: prepare the frame (3-channel copy, resized bilinear to a width of 640), estimate
// the working image with the chosen method, timed alone, and mark the estimate on the working image
// as a white ring. The twin of the still-picture run (still_run.h); points are in the working
// image's pixels.
#ifndef TRELLON_ESTIMATION_FRAME_RUN_H_
#define TRELLON_ESTIMATION_FRAME_RUN_H_

#include <chrono>
#include <opencv2/core.hpp>
#include <string>

#include "estimation/method_estimator.h"
#include "pipeline/image_holder.h"

namespace trellon {

struct FrameRunResult {
  EstimateResult estimate;
  // Steady-clock readings just before and just after the estimate.
  std::chrono::steady_clock::time_point started, finished;

  // The estimate alone, in milliseconds.
  double Milliseconds() const;
};

// What one frame run works with (the dialog's members, or a runner's). Nothing is owned.
struct FrameRunParts {
  MethodEstimator* estimator;
  ImageHolder* sourceImage;  // receives the frame as 3-channel colour
  ImageHolder* workImage;    // the resized frame, estimated and marked
};

// Returns false, running nothing and leaving the images as they were, for a frame outside the
// system's range (empty, not 8-bit gray or colour, too flat or too narrow at a width of 640), with
// *refused saying why. `refused` may be null.
bool RunVideoFrame(const FrameRunParts& parts, const cv::Mat& frame, FrameRunResult* result,
                   std::string* refused);

// The parts of a frame run owned together, for a program without a dialog.
class FrameRunner {
 public:
  // `inspection` is not owned and must outlive the runner; null for none.
  explicit FrameRunner(Inspection* inspection, EstimationMethod method = kDefaultMethod)
      : edges_(inspection), method_(&edges_, inspection, method) {}

  bool Run(const cv::Mat& frame, FrameRunResult* result, std::string* refused) {
    return RunVideoFrame({&method_, &sourceImage_, &workImage_}, frame, result, refused);
  }
  // The marked working image of the latest run.
  const cv::Mat& markedFrame() const { return workImage_.image(); }
  MethodEstimator& methodEstimator() { return method_; }

 private:
  VanishingPointEstimator edges_;
  MethodEstimator method_;
  ImageHolder sourceImage_;
  ImageHolder workImage_;
};

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_FRAME_RUN_H_
