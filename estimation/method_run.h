// One estimate of the chosen method, timed alone: what the still run and the frame run both make
// of their working image.
#ifndef TRELLON_ESTIMATION_METHOD_RUN_H_
#define TRELLON_ESTIMATION_METHOD_RUN_H_

#include <chrono>
#include <opencv2/core.hpp>
#include <string>

#include "estimation/method_estimator.h"

namespace trellon {

struct MethodRun {
  EstimateResult estimate;
  std::string source;  // MethodEstimator::source() of the estimate
  // The estimate as a whole (MethodEstimator::summary()), its `ms` that of Milliseconds().
  EstimateSummary summary;
  // Steady-clock readings just before and just after the estimate.
  std::chrono::steady_clock::time_point started, finished;

  // The estimate alone, in milliseconds.
  double Milliseconds() const;
};

// Runs `estimator` on `image` (8-bit BGR) and fills `run` from its result.
void RunTimedEstimate(MethodEstimator* estimator, const cv::Mat& image, MethodRun* run);

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_METHOD_RUN_H_
