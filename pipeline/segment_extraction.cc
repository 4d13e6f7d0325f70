#include "pipeline/segment_extraction.h"

namespace trellon {

// Placeholder until the line segment detector is wired in: draws nothing.
int DetectAndDrawSegments(const cv::Mat&, cv::Mat&, Inspection&) { return 1; }

}  // namespace trellon
