// The fusion rule: one vanishing point from two kinds of evidence, the texture vote and the long
// straight lines of the edge method. The two fail differently: the texture is drawn away by a
// trunk, a pole or a fence beside a walkway, where the long edges hold; the edges fail on roads
// without straight borders, where the texture holds. The rule keeps the edge point when the two
// agree (it is the sharper of the two), and otherwise when the lines rise further above chance
// than the texture does and the texture vote itself rates the edge point close to its best;
// otherwise the texture point. Nothing in it depends on particular pictures: it reads only the
// picture's own evidence.
//
// Inputs are plain: the texture estimate with its score maps and voters, the edge method's
// point, whether it found one, and its long-line pixels with their directions. Coordinates are
// the picture's pixels (pixel centres at whole numbers, y down) unless said otherwise; directions
// in degrees 0..180 from the x axis toward y.
#ifndef TRELLON_ESTIMATION_FUSION_H_
#define TRELLON_ESTIMATION_FUSION_H_

#include <opencv2/core.hpp>
#include <vector>

#include "texture/texture_estimator.h"
#include "texture/texture_vote.h"

namespace trellon {

// Two estimates at most this far apart (share of the picture diagonal) agree: the radius within
// which an estimate is commonly counted as right.
constexpr float kFusionAgreement = 0.05f;
// Share of the texture vote's range (lowest to highest candidate) the edge point must reach for
// the texture to count as supporting it.
constexpr float kFusionTextureSupport = 0.8f;

// Where the fused point came from.
enum class FusedSource { kNone, kEdges, kTexture };

struct FusedEstimate {
  cv::Point2f point;  // in the picture's pixels; (0, 0) when not found
  bool found = false;
  FusedSource source = FusedSource::kNone;
  // The evidence the choice was made on; 0 where it was not needed: all of it when only one method
  // found a point, all but `apart` when the two agree, the convergences when the texture vote
  // rates the edge point too low for them to matter.
  float apart = 0;               // distance of the two points, share of the diagonal
  float textureSupport = 0;      // the texture vote at the edge point, share of its range
  float lineConvergence = 0;     // the line vote's best candidate: raw score / chance score
  float textureConvergence = 0;  // the same for the texture vote
};

// The texture method's result as the fusion needs it (TextureEstimator's accessors).
struct TextureEvidence {
  TextureEstimate estimate;
  cv::Mat score;     // scoreMap(): above chance
  cv::Mat rawScore;  // rawScoreMap()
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
// picture-to-working scaling. None when the maps are missing or of other types or sizes.
void LineVoters(const cv::Mat& longLine, const cv::Mat& orientation,
                std::vector<TextureVoter>* voters);

// A score map's value at a working-picture point, bilinear between the grid's candidates (the
// nearest border candidate's outside the grid). 0 for an empty map.
float ScoreAt(const cv::Mat& score, cv::Point2f workingPoint);

// How far a vote's best candidate (largest above-chance score `score`) rises above chance:
// raw score / chance score there. 0 when there is no chance score (no voters).
float Convergence(const cv::Mat& rawScore, const cv::Mat& score);

class FusionRule {
 public:
  FusedEstimate Fuse(const TextureEvidence& texture, const EdgeEvidence& edges,
                     cv::Size pictureSize);

  // The line vote of the latest Fuse (grid size, CV_32F, above chance); empty when not needed.
  const cv::Mat& lineScore() const { return lineScore_; }

 private:
  TextureVote vote_;
  std::vector<TextureVoter> lineVoters_;
  cv::Mat lineRaw_, lineScore_;
};

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_FUSION_H_
