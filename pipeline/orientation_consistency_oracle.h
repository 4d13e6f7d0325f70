// The orientation-consistency filter done the straightforward way: every window position of every
// edge pixel tested with InOrientedRect. Slow; it is kept as the reference that the fast filter in
// orientation_consistency.cc must match pixel for pixel. Test code only.
//
// Arguments as for FilterByOrientationConsistency.
#ifndef TRELLON_PIPELINE_ORIENTATION_CONSISTENCY_ORACLE_H_
#define TRELLON_PIPELINE_ORIENTATION_CONSISTENCY_ORACLE_H_

#include <opencv2/core.hpp>

namespace trellon {

int FilterByOrientationConsistencyDirect(const cv::Mat& orientation, const cv::Mat& edges,
                                         cv::Mat* filtered, float a, float b);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_ORIENTATION_CONSISTENCY_ORACLE_H_
