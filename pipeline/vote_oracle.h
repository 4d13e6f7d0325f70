// The vote's candidate scoring done the plain way: every candidate against every support point,
// with one atan2 per pair. Far too slow for real pictures; it is kept as the reference that the
// fast scoring in vote_stage.cc must match bit for bit.
//
// Inputs as for VoteStage::Vote: `longLine` 8-bit (non-zero marks a support point), `orientation`
// 32-bit float degrees, `density` 32-bit float line counts, all of one size W x H. Returns the raw
// W x H 32-bit float score map, before smoothing; an empty map when the inputs do not fit.
#ifndef TRELLON_PIPELINE_VOTE_ORACLE_H_
#define TRELLON_PIPELINE_VOTE_ORACLE_H_

#include <opencv2/core.hpp>

#include "pipeline/edge_options.h"

namespace trellon {

cv::Mat ScoreVoteCandidatesPlainly(const cv::Mat& longLine, const cv::Mat& orientation,
                                   const cv::Mat& density,
                                   const EdgeOptions& options = EdgeOptions());

}  // namespace trellon

#endif  // TRELLON_PIPELINE_VOTE_ORACLE_H_
