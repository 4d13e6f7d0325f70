// Segment extraction: runs the line segment detector on the smoothed gray picture, draws the long
// segments by orientation class onto the colour copy and writes the segment inspection bitmaps.
// Nothing it finds reaches the vote.
#ifndef TRELLON_PIPELINE_SEGMENT_EXTRACTION_H_
#define TRELLON_PIPELINE_SEGMENT_EXTRACTION_H_

#include <opencv2/core.hpp>

#include "pipeline/inspection.h"

namespace trellon {

// `gray`: 8-bit 1-channel; `colour`: 8-bit 3-channel of the same size, drawn into. Returns 1.
int DetectAndDrawSegments(const cv::Mat& gray, cv::Mat& colour, Inspection& inspection);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_SEGMENT_EXTRACTION_H_
