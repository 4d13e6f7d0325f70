/*
 * Takes one estimate between two steady-clock readings and copies the estimator's result out only
 * afterwards, so the copying stays outside the measured time.
 */
#include "estimation/method_run.h"

namespace trellon {

double MethodRun::Milliseconds() const {
  return std::chrono::duration<double, std::milli>(finished - started).count();
}

void RunTimedEstimate(MethodEstimator* estimator, const cv::Mat& image, MethodRun* run) {
  run->started = std::chrono::steady_clock::now();
  estimator->Estimate(image);
  run->finished = std::chrono::steady_clock::now();
  run->estimate = estimator->result();
  run->source = estimator->source();
  run->summary = estimator->summary();
  // Comes after the summary is copied, which would otherwise overwrite it.
  run->summary.ms = run->Milliseconds();
}

}  // namespace trellon
