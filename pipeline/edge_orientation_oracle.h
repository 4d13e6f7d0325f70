// Edge orientation done the plain way: the library's 3x3 filter for both derivatives of the whole
// picture and one libm atan2 per pixel. It is kept as the reference that ComputeOrientation and
// ComputeOrientationAtEdges (edge_orientation.cc) must match bit for bit. Test code only.
//
// `input`: 8-bit 1-channel; `output`: made 32-bit float 1-channel of its size, 0 on the outermost
// rows and columns.
#ifndef TRELLON_PIPELINE_EDGE_ORIENTATION_ORACLE_H_
#define TRELLON_PIPELINE_EDGE_ORIENTATION_ORACLE_H_

#include <opencv2/core.hpp>

namespace trellon {

void ComputeOrientationPlainly(const cv::Mat& input, cv::Mat* output);

// The orientation of one pixel from its two derivatives (P with the negated Sobel x kernel, Q
// with the negated Sobel y kernel), through libm's atan2: the reference for
// OrientationsFromDerivatives.
float OrientationFromDerivativesPlainly(float p, float q);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_EDGE_ORIENTATION_ORACLE_H_
