/*
 * Makes the timed estimate of a still picture, either on a marked working copy or directly on the
 * loaded image. The free functions work on parts the caller owns, while StillRunner owns its parts
 * and passes each run through Guarded. That turns running out of memory into a picture problem and
 * replaces the parts, so references taken from the runner earlier no longer hold after such a
 * failure.
 */
#include "estimation/still_run.h"

#include <new>

#include "estimation/estimate_marks.h"
#include "io/out_of_memory.h"
#include "pipeline/detector_errors.h"

namespace trellon {

bool RunStillPicture(const StillRunParts& parts, const std::string& path, StillRunResult* result) {
  ImageHolder& source = *parts.sourceImage;
  if (source.Load(path, parts.maxPixels, &result->problem) == 0) return false;
  RunStillImage(parts, source.image(), result);
  return true;
}

void RunStillImage(const StillRunParts& parts, const cv::Mat& picture, StillRunResult* result) {
  ImageHolder& work = *parts.workImage;
  work.Create(picture.cols, picture.rows, CV_8U, 3);
  // The estimate and the mark use this copy, so the caller's picture stays unmarked.
  picture.copyTo(work.image());

  RunTimedEstimate(parts.estimator, work, result);
  result->width = work.width();
  result->height = work.height();

  // Drawn after the estimate, so the disc neither influences it nor counts in its time.
  DrawEstimateMark(&work.image(), result->estimate.point);
  if (parts.inspection != nullptr) parts.inspection->Save(kMarkBitmapName, work);
}

namespace {

// Words the problem with what is known: 4000 x 3000 and detail "x" give "out of memory estimating
// it (4000 x 3000): x"; an empty size or detail is left out.
PictureProblem OutOfMemory(const cv::Size& size, const std::string& detail) {
  PictureProblem problem;
  problem.kind = PictureProblem::kOutOfMemory;
  problem.reason = "out of memory estimating it";
  if (!size.empty()) {
    problem.reason += " (" + std::to_string(size.width) + " x " + std::to_string(size.height) + ")";
  }
  if (!detail.empty()) problem.reason += ": " + detail;
  return problem;
}

}  // namespace

bool StillRunner::Guarded(const cv::Size& size, StillRunResult* result,
                          const std::function<bool()>& run) {
  // With the estimator's fixed settings the detector fails only when memory runs out.
  const ThrowingDetectorErrors throwing;
  std::string detail;
  try {
    return run();
  } catch (const std::bad_alloc&) {
  } catch (const DetectorError& error) {
    detail = error.what();
  } catch (const cv::Exception& error) {
    // Other OpenCV errors are passed on to the caller, with the parts left as they are.
    if (!IsOutOfMemory(error)) throw;
  }
  // A picture loaded from a file is in the source image by now.
  const ImageHolder& source = parts_->sourceImage;
  // Must come before the reset below, which destroys the source image whose size is read here. Run
  // passes an empty size, as it does not know the size before loading.
  result->problem =
      OutOfMemory(size.empty() && source.HasImage() ? source.image().size() : size, detail);
  parts_.reset();  // what the failed run holds goes before the new parts are made
  parts_ = std::make_unique<Parts>(inspection_, method_, options_);
  // The new estimator has not run yet, so a runner asked to warm up does so again on its next
  // picture.
  warmUpPending_ = warmUpWanted_;
  return false;
}

bool StillRunner::Run(const std::string& path, StillRunResult* result) {
  return Guarded(cv::Size(), result, [&] {
    // Returns before the warm-up, which therefore stays pending while the inspection is enabled.
    if (inspection_ != nullptr && inspection_->Enabled()) {
      return RunStillPicture(RunParts(), path, result);
    }
    ImageHolder& source = parts_->sourceImage;
    if (source.Load(path, maxPixels_, &result->problem) == 0) return false;
    // The result of this untimed estimate is dropped; the timed one below fills `result`.
    if (warmUpPending_) parts_->method.Estimate(source.image());
    warmUpPending_ = false;
    EstimateInPlace(source.image(), result);
    return true;
  });
}

void StillRunner::EstimateInPlace(const cv::Mat& picture, StillRunResult* result) {
  RunTimedEstimate(&parts_->method, picture, result);
  result->width = picture.cols;
  result->height = picture.rows;
}

bool StillRunner::RunImage(const cv::Mat& picture, StillRunResult* result) {
  // The picture's size is known here, so a failure reports it without looking at the source image,
  // which may hold an earlier picture.
  return Guarded(picture.size(), result, [&] {
    RunStillImage(RunParts(), picture, result);
    return true;
  });
}

bool StillRunner::Estimate(const cv::Mat& picture, StillRunResult* result) {
  return Guarded(picture.size(), result, [&] {
    EstimateInPlace(picture, result);
    return true;
  });
}

double TimedEstimate(MethodEstimator* estimator, const cv::Mat& image) {
  MethodRun run;
  RunTimedEstimate(estimator, image, &run);
  return run.Milliseconds();
}

}  // namespace trellon
