// The "Surface" inspection image: where the picture looks like the surface under the walker, the
// two borders found and their crossing.
#ifndef TRELLON_SURFACE_SURFACE_IMAGE_H_
#define TRELLON_SURFACE_SURFACE_IMAGE_H_

#include <opencv2/core.hpp>

#include "surface/surface_estimator.h"

namespace trellon {

// `picture`: the 8-bit BGR picture that was estimated; `likeness`: SurfaceEstimator::likeness() of
// that estimate. Returns an 8-bit BGR image of the picture's size: the picture darkened, the pixels
// alike to the surface tinted blue, the region between the borders outlined in yellow and the
// estimate as a green ring when found. An empty picture gives an empty image.
cv::Mat DrawSurface(const cv::Mat& picture, const cv::Mat& likeness,
                    const SurfaceEstimate& estimate);

}  // namespace trellon

#endif  // TRELLON_SURFACE_SURFACE_IMAGE_H_
