// The still-image run that the dialog, the command line and the Python module all make: load a
// picture at its file size as 3-channel 8-bit colour, copy it into the working image, time the
// chosen method's estimate alone, mark the estimate on the working image as a green disc and save
// it as "VP mark.bmp". Scoring against a ground truth is evaluation's (ground_truth_score.h).
#ifndef TRELLON_ESTIMATION_STILL_RUN_H_
#define TRELLON_ESTIMATION_STILL_RUN_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "estimation/method_estimator.h"
#include "estimation/method_run.h"
#include "io/picture_decoding.h"
#include "pipeline/image_holder.h"
#include "pipeline/inspection.h"
#include "pipeline/vanishing_point_estimator.h"

namespace trellon {

// The name the marked working image is saved under.
inline constexpr char kMarkBitmapName[] = "VP mark.bmp";

struct StillRunResult : MethodRun {
  int width = 0;  // the picture's size in pixels
  int height = 0;
  // Why the run made no estimate (kind kNone after an estimate).
  PictureProblem problem;
};

// What one still run works with: the estimator of the chosen method and the source and working
// images (the dialog's own members, or a worker's), and where the marked picture goes. Nothing is
// owned.
struct StillRunParts {
  MethodEstimator* estimator;
  ImageHolder* sourceImage;
  ImageHolder* workImage;
  Inspection* inspection;                 // null for none
  int64_t maxPixels = kDefaultMaxPixels;  // larger pictures are not loaded
};

// Returns false, running nothing, when the picture cannot be read (missing, damaged, a folder) or
// has more than parts.maxPixels pixels, with result->problem saying why; the source image is then
// released.
bool RunStillPicture(const StillRunParts& parts, const std::string& path, StillRunResult* result);
// The same run of a picture already in memory (8-bit BGR, at least 1x1), copied into the working
// image; the source image is left alone.
void RunStillImage(const StillRunParts& parts, const cv::Mat& picture, StillRunResult* result);

// The parts of a still run owned together, for a program without a dialog: one per worker thread.
// Its runs turn running out of memory (OpenCV's, the allocator's, the line segment detector's)
// into that picture's problem (kOutOfMemory): the parts are then built anew, giving back what the
// failed run held, and the next picture runs as on a fresh runner.
class StillRunner {
 public:
  // `inspection` is not owned and must outlive the runner; null for none. `options` must be valid
  // (MethodOptions::IsValid).
  explicit StillRunner(Inspection* inspection, EstimationMethod method = kDefaultMethod,
                       const MethodOptions& options = MethodOptions())
      : inspection_(inspection),
        method_(method),
        options_(options),
        parts_(std::make_unique<Parts>(inspection, method, options)) {}

  // The still run of the picture at `path` (RunStillPicture). Without an enabled inspection,
  // the only one that would see the marked working image, the picture is estimated where it was
  // loaded, with the same result and time, and neither copied nor marked.
  bool Run(const std::string& path, StillRunResult* result);
  // False only when memory ran out (result->problem says so).
  bool RunImage(const cv::Mat& picture, StillRunResult* result);
  // The chosen method's estimate of `picture` in place, timed, as the still run times it; false
  // only when memory ran out.
  bool Estimate(const cv::Mat& picture, StillRunResult* result);

  // From now on the first picture Run estimates, and the first after memory ran out, is estimated
  // once untimed before its timed estimate, with the same result, so that what a fresh estimator
  // first makes (its buffers at the picture's size, the process's first calls) stays out of the
  // time: for a runner that times many pictures. Ignored with an enabled inspection, which would
  // show and save everything twice.
  void WarmUpOnFirstPicture() { warmUpWanted_ = warmUpPending_ = true; }

  // Pictures with more pixels are not loaded by Run (kDefaultMaxPixels at first).
  void SetMaxPixels(int64_t maxPixels) { maxPixels_ = maxPixels; }
  int64_t maxPixels() const { return maxPixels_; }

  // The estimators of the latest run; other objects after a run that ran out of memory.
  VanishingPointEstimator& estimator() { return parts_->estimator; }
  MethodEstimator& methodEstimator() { return parts_->method; }

 private:
  struct Parts {
    Parts(Inspection* inspection, EstimationMethod method, const MethodOptions& options)
        : estimator(inspection, options.edges), method(&estimator, inspection, method, options) {}
    VanishingPointEstimator estimator;
    MethodEstimator method;
    ImageHolder sourceImage;
    ImageHolder workImage;
  };
  StillRunParts RunParts() {
    return {&parts_->method, &parts_->sourceImage, &parts_->workImage, inspection_, maxPixels_};
  }
  // The timed estimate of `picture` as it is, its size in `result`.
  void EstimateInPlace(const cv::Mat& picture, StillRunResult* result);
  // Runs `run`; when memory runs out, sets result->problem, rebuilds the parts and returns false.
  bool Guarded(const cv::Size& size, StillRunResult* result, const std::function<bool()>& run);

  Inspection* inspection_;
  EstimationMethod method_;
  MethodOptions options_;
  int64_t maxPixels_ = kDefaultMaxPixels;
  bool warmUpWanted_ = false;   // WarmUpOnFirstPicture was called
  bool warmUpPending_ = false;  // the parts have not estimated a picture yet
  std::unique_ptr<Parts> parts_;
};

// The chosen method's estimate of `image`, in milliseconds of the steady clock.
double TimedEstimate(MethodEstimator* estimator, const cv::Mat& image);

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_STILL_RUN_H_
