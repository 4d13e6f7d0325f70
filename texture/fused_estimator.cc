/*
 * Runs the edge method and then the texture method on one picture, hands both results to the
 * fusion rule and times each of the three steps. An empty picture, or one that is not 8-bit with
 * three channels, returns the default result before any step runs. The order matters: fusion reads
 * maps that both estimators hold from processing this same picture.
 */
#include "texture/fused_estimator.h"

#include <chrono>

namespace trellon {

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

FusedResult FusedEstimator::Estimate(const cv::Mat& picture) {
  FusedResult result;
  if (picture.empty() || picture.type() != CV_8UC3) return result;
  auto start = Clock::now();
  edges_.Process(picture);
  // The point is copied even when the score is 0, so edgesFound has to be checked before
  // edgesPoint is used.
  result.edgesFound = edges_.voteStage->votedScore > 0;
  result.edgesScore = edges_.voteStage->votedScore;
  result.edgesPoint = cv::Point2f(static_cast<float>(edges_.vanishingPoint.x),
                                  static_cast<float>(edges_.vanishingPoint.y));
  result.edgesMilliseconds = MillisecondsSince(start);

  start = Clock::now();
  result.texture = texture_.Estimate(picture);
  result.textureMilliseconds = MillisecondsSince(start);

  start = Clock::now();
  EdgeEvidence evidence;
  evidence.found = result.edgesFound;
  evidence.point = result.edgesPoint;
  evidence.longLine = edges_.lineEvidenceStage->longLineImage;
  evidence.orientation = edges_.lineEvidenceStage->orientationImage;
  TextureEvidence textureEvidence;
  textureEvidence.estimate = result.texture;
  textureEvidence.score = texture_.scoreMap();
  textureEvidence.rawScore = texture_.rawScoreMap();
  result.fused = rule_.Fuse(textureEvidence, evidence, picture.size());
  result.fusionMilliseconds = MillisecondsSince(start);
  return result;
}

}  // namespace trellon
