#include "estimation/fusion.h"

#include <algorithm>
#include <cmath>

namespace trellon {

const char* FusedSourceName(FusedSource source) {
  switch (source) {
    case FusedSource::kEdges:
      return "edges";
    case FusedSource::kTexture:
      return "texture";
    case FusedSource::kBoth:
      return "both";
    case FusedSource::kNone:
      break;
  }
  return "";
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

FusedEstimate FusionRule::Fuse(const TextureEvidence& texture, const EdgeEvidence& edges,
                               cv::Size pictureSize) {
  FusedEstimate fused;
  lineScore_.release();
  joint_.release();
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

  // The lines on the texture's grid, above their own chance. A point few lines aim at is normal
  // on a road and says nothing against it: below chance counts as 0.
  lineVoters_.Collect(edges.longLine, edges.orientation, &voters_);
  vote_.Score(voters_, &lineScore_);
  SubtractChanceScore(voters_, &lineScore_);
  lineScore_ = cv::max(lineScore_, 0.0f);
  if (texture.score.size() == lineScore_.size()) {
    joint_ = texture.score + kFusionLineWeight * lineScore_;
  } else {
    joint_ = kFusionLineWeight * lineScore_;
  }

  const cv::Point2f edgesWorking = TextureEstimator::WorkingPoint(edges.point, pictureSize);
  const cv::Point2f textureWorking =
      TextureEstimator::WorkingPoint(texture.estimate.point, pictureSize);
  fused.jointAtEdges = ScoreAt(joint_, edgesWorking);
  fused.jointAtTexture = ScoreAt(joint_, textureWorking);
  fused.lineAtTexture = ScoreAt(lineScore_, textureWorking);
  if (fused.apart <= kFusionAgreement) {
    fused.source = FusedSource::kBoth;
    fused.point = kFusionAgreedTextureShare * texture.estimate.point +
                  (1 - kFusionAgreedTextureShare) * edges.point;
    return fused;
  }
  if (fused.jointAtEdges > fused.jointAtTexture) {
    fused.source = FusedSource::kEdges;
    fused.point = edges.point;
    return fused;
  }
  fused.source = FusedSource::kTexture;
  fused.point = texture.estimate.point;
  if (fused.lineAtTexture > kFusionRefineLineScore && texture.refinement != nullptr) {
    const cv::Point2f refined = texture.refinement->RefineWith(voters_, kFusionRefineLineWeight);
    fused.point = TextureEstimator::PicturePoint(refined, pictureSize);
    fused.refined = true;
  }
  return fused;
}

}  // namespace trellon
