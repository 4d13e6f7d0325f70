// The fused method's "Texture votes" image: the joint map of texture and lines (fusion.h) as a
// heat map over the picture, the texture point as a green ring, the edge point as a red one, the
// long lines whose crossing the kept point moved to in yellow, and the kept point as a white
// cross.
#ifndef TRELLON_ESTIMATION_FUSED_VOTES_IMAGE_H_
#define TRELLON_ESTIMATION_FUSED_VOTES_IMAGE_H_

#include <opencv2/core.hpp>

#include "estimation/fusion.h"
#include "texture/texture_estimator.h"

namespace trellon {

// `picture`: the 8-bit BGR picture that was estimated; `map`: the joint map, or the texture's
// score map when there was none (texture_votes_image.h). An empty picture gives an empty image.
cv::Mat DrawFusedVotes(const cv::Mat& picture, const cv::Mat& map, const TextureEstimate& texture,
                       bool edgesFound, cv::Point2f edgesPoint, const FusedEstimate& fused);

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_FUSED_VOTES_IMAGE_H_
