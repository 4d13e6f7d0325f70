#include "pipeline/vanishing_point_estimator.h"

namespace trellon {

VanishingPointEstimator::VanishingPointEstimator(Inspection* inspection)
    : inspection_(inspection != nullptr ? *inspection : none_) {
  preprocessStage = std::make_unique<PreprocessStage>(inspection_);
  lineEvidenceStage = std::make_unique<LineEvidenceStage>(inspection_);
  voteStage = std::make_unique<VoteStage>(inspection_);
}

VanishingPointEstimator::~VanishingPointEstimator() {
  // The stages go in the order they were built.
  preprocessStage.reset();
  lineEvidenceStage.reset();
  voteStage.reset();
}

int VanishingPointEstimator::Process(const cv::Mat& image) {
  // Without a picture the later stages would run on the previous picture's images (or on none at
  // all before the first one): keep the estimate instead.
  if (preprocessStage->Run(image) == 0) return 1;
  lineEvidenceStage->Run(*preprocessStage);
  if (voteStage->Vote(*lineEvidenceStage) != 0) vanishingPoint = voteStage->votedPoint;
  return 1;
}

}  // namespace trellon
