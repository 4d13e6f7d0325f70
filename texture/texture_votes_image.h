// The "Texture votes" inspection image: the candidates' scores as a heat map over the picture,
// with the estimate marked.
#ifndef TRELLON_TEXTURE_TEXTURE_VOTES_IMAGE_H_
#define TRELLON_TEXTURE_TEXTURE_VOTES_IMAGE_H_

#include <opencv2/core.hpp>

#include "texture/texture_estimator.h"

namespace trellon {

// `picture`: the 8-bit BGR picture that was estimated; `scoreMap`: TextureEstimator::scoreMap()
// of that estimate. Returns an 8-bit BGR image of the picture's size: the picture darkened, the
// scores (0 to the largest) in colour where they are above half the largest, and the estimate
// as a green ring when found. An empty picture gives an empty image.
cv::Mat DrawTextureVotes(const cv::Mat& picture, const cv::Mat& scoreMap,
                         const TextureEstimate& estimate);

}  // namespace trellon

#endif  // TRELLON_TEXTURE_TEXTURE_VOTES_IMAGE_H_
