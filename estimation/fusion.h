// The fusion rule: one vanishing point from two kinds of evidence, the texture vote and the long
// straight lines of the edge method, scored on one map. The two fail differently: the texture is
// drawn away by a trunk, a pole or a fence beside a walkway, where the long edges hold; the edges
// fail on roads without straight borders, where the texture holds. So the lines vote on the
// texture's own grid, in its own units (sum over direction bins of sqrt(votes), above chance),
// and the joint score J = T + lineWeight * L+ (T the texture's score above chance, L+ the
// lines' clipped at 0) decides between the two methods' points, a far edge point only where its
// lines rise well above their chance. A kept texture point that many lines also aim at moves to
// where they cross, which is sharper than the texture alone. Two points that agree are both near
// the truth with errors of their own: their weighted mean is nearer than either. Whatever point is
// kept then moves to the crossing of the long lines that aim at it (line_crossing.h). Nothing in it
// depends on particular pictures: it reads only the picture's own evidence.
//
// Coordinates are the picture's pixels (pixel centres at whole numbers, y down) unless said
// otherwise; directions in degrees 0..180 from the x axis toward y.
#ifndef TRELLON_ESTIMATION_FUSION_H_
#define TRELLON_ESTIMATION_FUSION_H_

#include <opencv2/core.hpp>
#include <vector>

#include "estimation/fusion_options.h"
#include "estimation/line_voters.h"
#include "pipeline/line_extension.h"
#include "surface/surface_estimator.h"
#include "texture/texture_estimator.h"
#include "texture/texture_vote.h"

namespace trellon {

// The rule's weights and thresholds are FusionOptions' (fusion_options.h).

// Where the fused point came from.
enum class FusedSource { kNone, kEdges, kTexture, kBoth, kSurface };

// "edges", "texture", "both" (the agreeing points' mean), "surface", or "" for none.
const char* FusedSourceName(FusedSource source);

struct FusedEstimate {
  cv::Point2f point;  // in the picture's pixels; (0, 0) when not found
  bool found = false;
  FusedSource source = FusedSource::kNone;
  // The evidence of the choice; 0 when only one method found a point, and apart alone when the
  // two agree (within FusionOptions::agreement) unless FusionRule::KeepMaps is on.
  float apart = 0;            // distance of the two points, share of the diagonal
  float jointAtEdges = 0;     // J at the edge point
  float jointAtTexture = 0;   // J at the texture point
  float lineAtTexture = 0;    // L+ at the texture point
  float lineRiseAtEdges = 0;  // the lines' score above chance at the edge point / their chance
  float jointAtSurface = 0;   // J with the surface's term, at the surface point
  float jointAtKept = 0;      // the same at the point the rule of the two other methods kept
  bool refined = false;       // the kept texture point moved toward the lines' crossing
  bool crossed = false;       // the point moved to the crossing of the long lines aiming at it
  // Those lines, x0, y0, x1, y1 in picture pixels; only while KeepMaps is on, for showing them.
  std::vector<cv::Vec4f> crossingLines;
};

// The texture method's result as the fusion needs it (TextureEstimator's accessors).
struct TextureEvidence {
  TextureEstimate estimate;
  cv::Mat score;  // scoreMap(): above chance
  // The estimator's refinement of that estimate, to refine again with the lines; null for none.
  TexturePeakRefinement* refinement = nullptr;
};

// The edge method's result as the fusion needs it.
struct EdgeEvidence {
  bool found = false;
  cv::Point2f point;  // picture pixels
  // CV_8U, the picture's size: non-zero on the long-line pixels; CV_32F, the same size: each
  // pixel's edge direction in degrees 0..180. Either may be empty (no line voters).
  cv::Mat longLine;
  cv::Mat orientation;
  // The extended long lines, in the edge method's frame (kLineRecordFrame); null for none.
  const std::vector<LineRecord>* lines = nullptr;
};

// The surface estimator's result as the fusion needs it (SurfaceEstimator's accessors).
struct SurfaceEvidence {
  SurfaceEstimate estimate;
  cv::Mat apexScore;  // apexScore(): 1 at the best apex
  // The least confidence the surface estimator finds a surface at (its SurfaceOptions').
  float minConfidence = kMinSurfaceConfidence;
};

// A score map's value at a working-picture point, bilinear between the grid's candidates (the
// nearest border candidate's outside the grid). 0 for an empty map.
float ScoreAt(const cv::Mat& score, cv::Point2f workingPoint);

class FusionRule {
 public:
  // `options` must be valid (FusionOptions::IsValid).
  explicit FusionRule(const FusionOptions& options = FusionOptions()) : options_(options) {}
  const FusionOptions& options() const { return options_; }

  // `surface` may be null: the two other methods alone, as when the surface found no point.
  FusedEstimate Fuse(const TextureEvidence& texture, const EdgeEvidence& edges,
                     cv::Size pictureSize, const SurfaceEvidence* surface = nullptr);

  // Whether Fuse makes the whole maps below and lists the crossing's lines, for showing them; the
  // choice reads only the cells around the two points (ScoreCandidatesAboveChance), the same
  // values to rounding.
  void KeepMaps(bool keep) { keepMaps_ = keep; }

  // Of the latest Fuse that had both points while KeepMaps was on (grid size, CV_32F; empty
  // otherwise): the lines' score above chance clipped at 0, and the joint score
  // T + lineWeight * L+.
  const cv::Mat& lineScore() const { return lineScore_; }
  const cv::Mat& jointScore() const { return joint_; }

 private:
  // The point of one method or of both, before the lines' crossing.
  FusedEstimate Choose(const TextureEvidence& texture, const EdgeEvidence& edges,
                       cv::Size pictureSize);
  // The surface's point against the point of the two others' rule, on the joint score with the
  // surface's evidence added.
  void ChooseWithSurface(const TextureEvidence& texture, const EdgeEvidence& edges,
                         const SurfaceEvidence& surface, cv::Size pictureSize,
                         FusedEstimate* fused);

  FusionOptions options_;
  bool keepMaps_ = false;
  bool votersCollected_ = false;  // voters_ holds the latest Fuse's line voters
  std::vector<cv::Point> cells_;
  std::vector<float> cellScores_, cellChances_;
  TextureVote vote_;
  LineVoters lineVoters_;
  std::vector<TextureVoter> voters_;
  cv::Mat lineScore_, joint_;
};

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_FUSION_H_
