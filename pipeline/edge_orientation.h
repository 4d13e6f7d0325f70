// Edge orientation: the direction along the edge through every pixel of the smoothed gray picture,
// the intensity gradient turned by 90 degrees, in degrees folded into 0..180.
//
// Conventions: image coordinates, x to the right and y downward; an angle is measured from the +x
// axis toward the +y axis, so 0 and 180 are horizontal edges and 90 a vertical one. The outermost
// rows and columns have no full 3x3 neighbourhood and hold 0.
#ifndef TRELLON_PIPELINE_EDGE_ORIENTATION_H_
#define TRELLON_PIPELINE_EDGE_ORIENTATION_H_

#include <opencv2/core.hpp>

#include "pipeline/inspection.h"

namespace trellon {

// `input`: 8-bit 1-channel. `output`: made 32-bit float 1-channel of the input's size (kept when it
// already is). Saves "phase.bmp" (orientation / 360 as gray) into `inspection` when it is enabled
// (null: no inspection). A null output does nothing. Always returns 1.
int ComputeOrientation(const cv::Mat& input, cv::Mat* output, Inspection* inspection);

// The same orientations, computed only where the later steps read them: at the pixels that are
// non-zero in `edges` (8-bit 1-channel, the input's size; the consistency filter reads these) and
// one step down and right of them (where the long-line map puts an edge pixel; the vote reads
// these). Every other pixel of `output` holds 0. Writes no bitmap. Returns 1.
int ComputeOrientationAtEdges(const cv::Mat& input, const cv::Mat& edges, cv::Mat* output);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_EDGE_ORIENTATION_H_
