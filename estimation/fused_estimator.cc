#include "estimation/fused_estimator.h"

#include <chrono>

namespace trellon {

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

FusedResult EstimateFused(const cv::Mat& picture, VanishingPointEstimator* edges,
                          TextureEstimator* texture, SurfaceEstimator* surface, FusionRule* rule) {
  FusedResult result;
  if (picture.empty() || picture.type() != CV_8UC3) return result;
  auto start = Clock::now();
  edges->Process(picture);
  result.edgesFound = edges->result().found;
  result.edgesScore = edges->result().score;
  result.edgesPoint = cv::Point2f(static_cast<float>(edges->result().point.x),
                                  static_cast<float>(edges->result().point.y));
  result.edgesMilliseconds = MillisecondsSince(start);

  start = Clock::now();
  result.texture = texture->Estimate(picture);
  result.textureMilliseconds = MillisecondsSince(start);

  start = Clock::now();
  result.surface = surface->Estimate(picture);
  result.surfaceMilliseconds = MillisecondsSince(start);

  start = Clock::now();
  EdgeEvidence evidence;
  evidence.found = result.edgesFound;
  evidence.point = result.edgesPoint;
  const VanishingPointEstimator::LineEvidence lines = edges->lineEvidence();
  evidence.longLine = lines.longLine;
  evidence.orientation = lines.orientation;
  evidence.lines = lines.lines;
  TextureEvidence textureEvidence;
  textureEvidence.estimate = result.texture;
  textureEvidence.score = texture->scoreMap();
  textureEvidence.refinement = &texture->refinement();
  SurfaceEvidence surfaceEvidence;
  surfaceEvidence.estimate = result.surface;
  surfaceEvidence.apexScore = surface->apexScore();
  result.fused = rule->Fuse(textureEvidence, evidence, picture.size(), &surfaceEvidence);
  result.fusionMilliseconds = MillisecondsSince(start);
  return result;
}

FusedResult FusedEstimator::Estimate(const cv::Mat& picture) {
  return EstimateFused(picture, &edges_, &texture_, &surface_, &rule_);
}

}  // namespace trellon
