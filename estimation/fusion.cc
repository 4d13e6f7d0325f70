#include "estimation/fusion.h"

#include <algorithm>
#include <cmath>

namespace trellon {

namespace {

constexpr float kPi = 3.14159265f;

}  // namespace

void LineVoters(const cv::Mat& longLine, const cv::Mat& orientation,
                std::vector<TextureVoter>* voters) {
  voters->clear();
  if (longLine.empty() || longLine.type() != CV_8UC1 || orientation.type() != CV_32FC1 ||
      orientation.size() != longLine.size()) {
    return;
  }
  const cv::Size size = longLine.size();
  const float sx = static_cast<float>(kTextureWorkingWidth) / size.width;
  const float sy = static_cast<float>(kTextureWorkingHeight) / size.height;
  for (int y = 0; y < size.height; ++y) {
    const uchar* line = longLine.ptr<uchar>(y);
    const float* direction = orientation.ptr<float>(y);
    for (int x = 0; x < size.width; ++x) {
      if (line[x] == 0) continue;
      const cv::Point2f p = TextureEstimator::WorkingPoint(
          cv::Point2f(static_cast<float>(x), static_cast<float>(y)), size);
      // The direction stretched by the two scale factors.
      const float radians = direction[x] * kPi / 180.0f;
      float degrees = std::atan2(std::sin(radians) * sy, std::cos(radians) * sx) * 180.0f / kPi;
      if (degrees < 0) degrees += 180.0f;
      if (degrees >= 180.0f) degrees -= 180.0f;
      voters->push_back({p.x, p.y, degrees, 1.0f});
    }
  }
}

float ScoreAt(const cv::Mat& score, cv::Point2f p) {
  if (score.empty()) return 0;
  const float gx = std::clamp((p.x - kTextureGridLeft) / kTextureGridStep, 0.0f,
                              static_cast<float>(score.cols - 1));
  const float gy = std::clamp(p.y / kTextureGridStep, 0.0f, static_cast<float>(score.rows - 1));
  const int x0 = std::min(static_cast<int>(gx), std::max(0, score.cols - 2));
  const int y0 = std::min(static_cast<int>(gy), std::max(0, score.rows - 2));
  const int x1 = std::min(x0 + 1, score.cols - 1), y1 = std::min(y0 + 1, score.rows - 1);
  const float fx = gx - x0, fy = gy - y0;
  const float top = score.at<float>(y0, x0) * (1 - fx) + score.at<float>(y0, x1) * fx;
  const float bottom = score.at<float>(y1, x0) * (1 - fx) + score.at<float>(y1, x1) * fx;
  return top * (1 - fy) + bottom * fy;
}

float Convergence(const cv::Mat& rawScore, const cv::Mat& score) {
  if (rawScore.empty() || score.size() != rawScore.size()) return 0;
  cv::Point best;
  cv::minMaxLoc(score, nullptr, nullptr, nullptr, &best);
  const float raw = rawScore.at<float>(best);
  const float chance = raw - score.at<float>(best);
  return chance > 0 ? raw / chance : 0.0f;
}

FusedEstimate FusionRule::Fuse(const TextureEvidence& texture, const EdgeEvidence& edges,
                               cv::Size pictureSize) {
  FusedEstimate fused;
  lineRaw_.release();
  lineScore_.release();
  const bool textureFound = texture.estimate.found;
  if (!textureFound && !edges.found) return fused;
  fused.found = true;
  if (!textureFound || !edges.found) {
    fused.source = textureFound ? FusedSource::kTexture : FusedSource::kEdges;
    fused.point = textureFound ? texture.estimate.point : edges.point;
    return fused;
  }
  const float diagonal =
      std::hypot(static_cast<float>(pictureSize.width), static_cast<float>(pictureSize.height));
  fused.apart = static_cast<float>(cv::norm(texture.estimate.point - edges.point)) / diagonal;
  bool keepEdges = fused.apart <= kFusionAgreement;
  if (!keepEdges) {
    double low = 0, high = 0;
    cv::minMaxLoc(texture.score, &low, &high);
    const float atEdges =
        ScoreAt(texture.score, TextureEstimator::WorkingPoint(edges.point, pictureSize));
    fused.textureSupport = high > low ? static_cast<float>((atEdges - low) / (high - low)) : 0.0f;

    // The line vote only where it can still change the choice.
    if (fused.textureSupport >= kFusionTextureSupport) {
      LineVoters(edges.longLine, edges.orientation, &lineVoters_);
      vote_.Score(lineVoters_, &lineRaw_);
      lineRaw_.copyTo(lineScore_);
      SubtractChanceScore(lineVoters_, &lineScore_);
      fused.lineConvergence = Convergence(lineRaw_, lineScore_);
      fused.textureConvergence = Convergence(texture.rawScore, texture.score);
      keepEdges = fused.lineConvergence > fused.textureConvergence;
    }
  }
  fused.source = keepEdges ? FusedSource::kEdges : FusedSource::kTexture;
  fused.point = keepEdges ? edges.point : texture.estimate.point;
  return fused;
}

}  // namespace trellon
