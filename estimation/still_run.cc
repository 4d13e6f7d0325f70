/*
 * Copies a picture into the working image, times the estimate there and draws the mark afterwards,
 * so the disc cannot affect the estimate and the source stays unmarked.
 */
#include "estimation/still_run.h"

#include "estimation/estimate_marks.h"

namespace trellon {

bool RunStillPicture(const StillRunParts& parts, const std::string& path, StillRunResult* result) {
  ImageHolder& source = *parts.sourceImage;
  // A failed load returns before `result` is touched, so the caller's earlier values remain.
  if (source.Load(path) == 0) return false;
  RunStillImage(parts, source.image(), result);
  return true;
}

void RunStillImage(const StillRunParts& parts, const cv::Mat& picture, StillRunResult* result) {
  ImageHolder& work = *parts.workImage;
  work.Create(picture.cols, picture.rows, CV_8U, 3);
  picture.copyTo(work.image());

  RunTimedEstimate(parts.estimator, work, result);
  result->width = work.width();
  result->height = work.height();

  DrawEstimateMark(&work.image(), result->estimate.point);
  if (parts.inspection != nullptr) parts.inspection->Save(kMarkBitmapName, work);
}

double TimedEstimate(MethodEstimator* estimator, const cv::Mat& image) {
  MethodRun run;
  RunTimedEstimate(estimator, image, &run);
  return run.Milliseconds();
}

}  // namespace trellon
