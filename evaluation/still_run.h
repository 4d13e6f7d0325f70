// The still-image run that the dialog and the command line both make: load a picture at its file
// size as 3-channel 8-bit colour, copy it into the working image, time Process alone, mark the
// estimate on the working image as a green disc and save it as "VP mark.bmp"; and the scoring of
// an estimate against the picture's ground truth.
#ifndef TRELLON_EVALUATION_STILL_RUN_H_
#define TRELLON_EVALUATION_STILL_RUN_H_

#include <chrono>
#include <optional>
#include <string>

#include "evaluation/method_estimator.h"
#include "pipeline/image_holder.h"
#include "pipeline/inspection.h"
#include "pipeline/vanishing_point_estimator.h"

namespace trellon {

// The name the marked working image is saved under.
inline constexpr char kMarkBitmapName[] = "VP mark.bmp";

struct StillRunResult {
  int width = 0;  // the picture's size in pixels
  int height = 0;
  EstimateResult estimate;
  // Steady-clock readings just before and just after Process.
  std::chrono::steady_clock::time_point started, finished;

  // Process alone, in milliseconds.
  double Milliseconds() const;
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

// The parts of a still run owned together, for a program without a dialog: one per worker thread.
class StillRunner {
 public:
  // `inspection` is not owned and must outlive the runner; null for none.
  explicit StillRunner(Inspection* inspection, EstimationMethod method = kDefaultMethod)
      : inspection_(inspection), estimator_(inspection), method_(&estimator_, inspection, method) {}

  bool Run(const std::string& path, StillRunResult* result) {
    return RunStillPicture({&method_, &sourceImage_, &workImage_, inspection_}, path, result);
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

struct GroundTruthScore {
  int x = 0;  // the ground truth
  int y = 0;
  float distance = 0;  // from the ground truth to the estimate, pixels
};

// The ground truth of the picture listed as `name` in `folder` ("" for the working directory)
// and the estimate's distance from it; nothing when the picture has no ground truth.
std::optional<GroundTruthScore> ScoreAgainstGroundTruth(const std::string& folder,
                                                        const std::string& name,
                                                        const VanishingPoint& estimate);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_STILL_RUN_H_
