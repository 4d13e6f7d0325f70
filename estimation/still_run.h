// The still-image run that the dialog, the command line and the Python module all make: load a
// picture at its file size as 3-channel 8-bit colour, copy it into the working image, time the
// chosen method's estimate alone, mark the estimate on the working image as a green disc and save
// it as "VP mark.bmp". Scoring against a ground truth is evaluation's (ground_truth_score.h).
#ifndef TRELLON_ESTIMATION_STILL_RUN_H_
#define TRELLON_ESTIMATION_STILL_RUN_H_

#include <chrono>
#include <string>

#include "estimation/method_estimator.h"
#include "estimation/method_run.h"
#include "pipeline/image_holder.h"
#include "pipeline/inspection.h"
#include "pipeline/vanishing_point_estimator.h"

namespace trellon {

// The name the marked working image is saved under.
inline constexpr char kMarkBitmapName[] = "VP mark.bmp";

struct StillRunResult : MethodRun {
  int width = 0;  // the picture's size in pixels
  int height = 0;
};

// What one still run works with: the estimator of the chosen method and the source and working
// images (the dialog's own members, or a worker's), and where the marked picture goes. Nothing is
// owned.
struct StillRunParts {
  MethodEstimator* estimator;
  ImageHolder* sourceImage;
  ImageHolder* workImage;
  Inspection* inspection;  // null for none
};

// Returns false, running nothing, when the picture cannot be read (missing, damaged, a folder:
// UnreadablePictureReason says why); the source image is then released.
bool RunStillPicture(const StillRunParts& parts, const std::string& path, StillRunResult* result);
// The same run of a picture already in memory (8-bit BGR, at least 1x1), copied into the working
// image; the source image is left alone.
void RunStillImage(const StillRunParts& parts, const cv::Mat& picture, StillRunResult* result);

// The parts of a still run owned together, for a program without a dialog: one per worker thread.
class StillRunner {
 public:
  // `inspection` is not owned and must outlive the runner; null for none.
  explicit StillRunner(Inspection* inspection, EstimationMethod method = kDefaultMethod)
      : inspection_(inspection), estimator_(inspection), method_(&estimator_, inspection, method) {}

  bool Run(const std::string& path, StillRunResult* result) {
    return RunStillPicture({&method_, &sourceImage_, &workImage_, inspection_}, path, result);
  }
  void RunImage(const cv::Mat& picture, StillRunResult* result) {
    RunStillImage({&method_, &sourceImage_, &workImage_, inspection_}, picture, result);
  }
  VanishingPointEstimator& estimator() { return estimator_; }
  MethodEstimator& methodEstimator() { return method_; }

 private:
  Inspection* inspection_;
  VanishingPointEstimator estimator_;
  MethodEstimator method_;
  ImageHolder sourceImage_;
  ImageHolder workImage_;
};

// The chosen method's estimate of `image`, in milliseconds of the steady clock.
double TimedEstimate(MethodEstimator* estimator, const cv::Mat& image);

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_STILL_RUN_H_
