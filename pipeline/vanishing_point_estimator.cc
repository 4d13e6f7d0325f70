#include "pipeline/vanishing_point_estimator.h"

#include <chrono>

namespace trellon {

VanishingPointEstimator::VanishingPointEstimator(Inspection* inspection, const EdgeOptions& options)
    : options_(options) {
  preprocessStage = std::make_unique<PreprocessStage>(inspection, options);
  lineEvidenceStage = std::make_unique<LineEvidenceStage>(inspection, options);
  voteStage = std::make_unique<VoteStage>(inspection, options);
  lineEvidenceStage->team = &team_;
  voteStage->team = &team_;
}

VanishingPointEstimator::~VanishingPointEstimator() {
  try {
    FinishInspectionImages();  // into the inspection, which outlives the estimator
  } catch (const cv::Exception&) {
    // A bitmap that could not be made is inspection output lost, not a reason to end the program.
  }
  // The stages go in the order they were built.
  preprocessStage.reset();
  lineEvidenceStage.reset();
  voteStage.reset();
}

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

VanishingPointEstimator::LineEvidence VanishingPointEstimator::lineEvidence() const {
  return {lineEvidenceStage->longLineImage.image(), lineEvidenceStage->orientationImage.image(),
          &lineEvidenceStage->lines};
}

int VanishingPointEstimator::Process(const cv::Mat& image) {
  // The images still made beside the previous picture read the stages' images, which this one
  // replaces.
  FinishInspectionImages();
  const ThreadTeam::Session session(&team_);
  result_ = EstimateResult{};
  const Clock::time_point start = Clock::now();
  // Without a picture the later stages would run on the previous picture's images (or on none at
  // all before the first one): keep the estimate instead.
  if (preprocessStage->Run(image) == 0) {
    result_.point = vanishingPoint;
    result_.stages[0].ms = Milliseconds(start, Clock::now());
    return 1;
  }
  const Clock::time_point preprocessed = Clock::now();
  lineEvidenceStage->Run(*preprocessStage);
  const Clock::time_point evidenced = Clock::now();
  if (voteStage->Vote(*lineEvidenceStage) != 0) vanishingPoint = voteStage->votedPoint;
  const Clock::time_point voted = Clock::now();
  if (!finishInspectionImagesLater) FinishInspectionImages();  // made beside the vote
  const Clock::time_point segmented = Clock::now();

  result_.point = vanishingPoint;
  result_.score = voteStage->votedScore;
  result_.found = voteStage->votedScore > 0;
  result_.stages[0].ms = Milliseconds(start, preprocessed);
  result_.stages[1].ms = Milliseconds(preprocessed, evidenced) + Milliseconds(voted, segmented);
  result_.stages[2].ms = Milliseconds(evidenced, voted);
  return 1;
}

}  // namespace trellon
