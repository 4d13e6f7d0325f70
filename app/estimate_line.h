// The read-only line of the method block: the latest estimate's point (in the estimated picture's
// pixels), its distance to the ground truth in pixels and as a share of the picture's diagonal,
// and for the fused method which method's point it took; and the same spelled out for its tooltip,
// with the time of each of the method's stages.
#ifndef TRELLON_APP_ESTIMATE_LINE_H_
#define TRELLON_APP_ESTIMATE_LINE_H_

#include <optional>
#include <string>

#include "estimation/estimation_method.h"
#include "estimation/fusion.h"
#include "pipeline/vanishing_point_estimator.h"

namespace trellon {

struct EstimateLineFacts {
  EstimateResult estimate;
  EstimationMethod method = kDefaultMethod;
  FusedSource source = FusedSource::kNone;  // the fused method's choice
  std::optional<float> distance;            // to the ground truth, pixels; none without one
  int width = 0;                            // the estimated picture, for its diagonal
  int height = 0;
};

// Short, to fit the column: "312,140 4.2px 0.53% → edges" (UTF-8), "312,140" for a frame,
// "no estimate".
std::string EstimateLine(const EstimateLineFacts& facts);
std::string EstimateLineTooltip(const EstimateLineFacts& facts);

}  // namespace trellon

#endif  // TRELLON_APP_ESTIMATE_LINE_H_
