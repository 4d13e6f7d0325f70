// The fusion rule: one vanishing point from two kinds of evidence, the texture's vote and the
// straight long lines of the edge method, each estimate judged by the other method's evidence.
//
// The rule works on plain inputs: the texture estimate and its score map, and the edge method's
// point, whether it found one, and its long-line pixels with their directions. Coordinates are the
// picture's pixels (pixel centres at whole numbers, y down) unless said otherwise; directions in
// degrees 0..180 from the x axis toward y.
#ifndef TRELLON_TEXTURE_FUSION_H_
#define TRELLON_TEXTURE_FUSION_H_

#include <opencv2/core.hpp>
#include <vector>

#include "texture/texture_estimator.h"
#include "texture/texture_vote.h"

namespace trellon {

// Where the fused point came from.
enum class FusedSource { kNone, kEdges, kTexture };

struct FusedEstimate {
  cv::Point2f point;  // in the picture's pixels; (0, 0) when not found
  bool found = false;
  FusedSource source = FusedSource::kNone;
  // The texture vote's support for the edge method's point and the lines' support for the
  // texture's point, each as a share (0..1) of that vote's best candidate; -1 when not computed.
  float textureSupportForEdges = -1;
  float lineSupportForTexture = -1;
};

// The edge method's result as the fusion needs it.
struct EdgeEvidence {
  bool found = false;
  cv::Point2f point;  // picture pixels
  // CV_8U, the picture's size: non-zero on the long-line pixels; CV_32F, the same size: each
  // pixel's edge direction in degrees 0..180. Either may be empty (no line voters).
  cv::Mat longLine;
  cv::Mat orientation;
};

// The long-line pixels as voters in working-picture coordinates, directions mapped through the
// picture-to-working scaling. Empty when the maps are missing, of other types or sizes.
void LineVoters(const cv::Mat& longLine, const cv::Mat& orientation,
                std::vector<TextureVoter>* voters);

// A score map's value at a working-picture point, bilinear between the grid's candidates (the
// nearest border candidate's outside the grid).
float ScoreAt(const cv::Mat& score, cv::Point2f workingPoint);

class FusionRule {
 public:
  // Each method's point is scored by the other method's vote, as a share of that vote's best
  // candidate: the edge point by the texture score map, the texture point by a vote of the
  // long-line pixels over the same candidate grid. The point the other evidence supports more is
  // kept; when only one method found a point, that one. `textureScore` is the texture estimator's
  // scoreMap() for the same picture of size `pictureSize`.
  FusedEstimate Fuse(const TextureEstimate& texture, const cv::Mat& textureScore,
                     const std::vector<TextureVoter>& textureVoters, const EdgeEvidence& edges,
                     cv::Size pictureSize);

  // The line vote of the latest Fuse (grid size, CV_32F); empty when it was not needed.
  const cv::Mat& lineScore() const { return lineScore_; }

 private:
  TextureVote vote_;
  std::vector<TextureVoter> lineVoters_;
  cv::Mat lineScore_;
};

}  // namespace trellon

#endif  // TRELLON_TEXTURE_FUSION_H_
