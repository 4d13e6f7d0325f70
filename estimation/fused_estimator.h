// FusedEstimator: the edge method (VanishingPointEstimator) and the texture estimator on the same
// picture, their results combined by the fusion rule (fusion.h). Owns both estimators; not
// thread-safe, one per thread.
#ifndef TRELLON_ESTIMATION_FUSED_ESTIMATOR_H_
#define TRELLON_ESTIMATION_FUSED_ESTIMATOR_H_

#include <opencv2/core.hpp>

#include "estimation/fusion.h"
#include "estimation/method_options.h"
#include "pipeline/vanishing_point_estimator.h"
#include "surface/surface_estimator.h"
#include "texture/texture_estimator.h"

namespace trellon {

// The fused method's own stages (FusedResult::stages): the caller's time spent handing the texture
// and surface job over and waiting for it after the edge method (the whole job when no helper
// thread took it), then the rule.
inline constexpr char kFusedWaitStage[] = "fused_wait";
inline constexpr char kFusedRuleStage[] = "fused_rule";

struct FusedResult {
  FusedEstimate fused;
  TextureEstimate texture;
  SurfaceEstimate surface;
  bool edgesFound = false;
  cv::Point2f edgesPoint;
  float edgesScore = 0;
  // Every stage in the order of the estimate: the edge method's, the texture's and the surface's
  // (these two marked beside: one job beside the edge method), the wait and the rule. So the
  // stages not marked beside follow one another on the caller's thread and sum to the estimate's
  // time less the bookkeeping between them.
  StageTimes stages;
};

// The fused estimate of `picture` (8-bit BGR, at least 1x1) with parts owned elsewhere: the edge
// method's estimator runs Process on it (with its inspection output), then the texture estimator,
// then the rule. Anything but such a picture gives found false from both methods.
FusedResult EstimateFused(const cv::Mat& picture, VanishingPointEstimator* edges,
                          TextureEstimator* texture, SurfaceEstimator* surface, FusionRule* rule);

class FusedEstimator {
 public:
  // `inspection` goes to the edge method's stages (not owned; null for none). `options` must be
  // valid (MethodOptions::IsValid).
  explicit FusedEstimator(Inspection* inspection = nullptr,
                          const MethodOptions& options = MethodOptions())
      : edges_(inspection, options.edges),
        texture_(options.texture),
        surface_(options.surface),
        rule_(options.fusion) {}

  // `picture`: 8-bit BGR, at least 1x1. Anything else gives found false from both methods.
  FusedResult Estimate(const cv::Mat& picture);

  VanishingPointEstimator& edges() { return edges_; }
  TextureEstimator& texture() { return texture_; }
  SurfaceEstimator& surface() { return surface_; }
  const FusionRule& rule() const { return rule_; }

 private:
  VanishingPointEstimator edges_;
  TextureEstimator texture_;
  SurfaceEstimator surface_;
  FusionRule rule_;
};

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_FUSED_ESTIMATOR_H_
