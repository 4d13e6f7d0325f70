#include "estimation/still_run.h"

#include "estimation/estimate_marks.h"

namespace trellon {

double StillRunResult::Milliseconds() const {
  return std::chrono::duration<double, std::milli>(finished - started).count();
}

bool RunStillPicture(const StillRunParts& parts, const std::string& path, StillRunResult* result) {
  ImageHolder& source = *parts.sourceImage;
  ImageHolder& work = *parts.workImage;
  if (source.Load(path) == 0) return false;
  work.Create(source.width(), source.height(), CV_8U, 3);
  source.image().copyTo(work.image());

  result->started = std::chrono::steady_clock::now();
  parts.estimator->Estimate(work);
  result->finished = std::chrono::steady_clock::now();
  result->width = work.width();
  result->height = work.height();
  result->estimate = parts.estimator->result();

  DrawEstimateMark(&work.image(), result->estimate.point);
  if (parts.inspection != nullptr) parts.inspection->Save(kMarkBitmapName, work);
  return true;
}

double TimedEstimate(MethodEstimator* estimator, const cv::Mat& image) {
  const auto start = std::chrono::steady_clock::now();
  estimator->Estimate(image);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace trellon
