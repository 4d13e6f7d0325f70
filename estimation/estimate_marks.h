// How an estimate is marked on a picture: a still picture's as a filled green disc of radius 8,
// a video frame's as a white ring of radius 4 and thickness 3. Both are drawn into the picture
// itself (8-bit, 3 channels), centred on the estimate's pixel; parts outside are clipped.
#ifndef TRELLON_ESTIMATION_ESTIMATE_MARKS_H_
#define TRELLON_ESTIMATION_ESTIMATE_MARKS_H_

#include <opencv2/core.hpp>

#include "pipeline/vanishing_point.h"

namespace trellon {

void DrawEstimateMark(cv::Mat* picture, const VanishingPoint& estimate);
void DrawFrameMark(cv::Mat* frame, const VanishingPoint& estimate);

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_ESTIMATE_MARKS_H_
