// VoteStage: the third pipeline stage. Scores every crossing of at least two extended lines by the
// long-line pixels below it whose orientation points at it, smooths the scores and takes the first
// maximum in row-major order as the vanishing point.
#ifndef TRELLON_PIPELINE_VOTE_STAGE_H_
#define TRELLON_PIPELINE_VOTE_STAGE_H_

#include <opencv2/core.hpp>

#include "pipeline/inspection.h"
#include "pipeline/vanishing_point.h"

namespace trellon {

class LineEvidenceStage;

class VoteStage {
 public:
  explicit VoteStage(Inspection& inspection) : inspection_(inspection) {}

  // votedPoint = (-1, -1), votedScore = 0.
  void Reset();
  // Reads the stage's longLineImage, orientationImage and densityImage (same size). Always sets
  // votedPoint and returns 1; (0, 0) with votedScore 0 when no candidate scored.
  int Vote(const LineEvidenceStage& evidence);

  VanishingPoint votedPoint{-1, -1};
  // The largest smoothed vote score of the latest vote; 0 when no candidate scored, so callers can
  // tell "no estimate" from a point in the corner.
  float votedScore = 0;

 private:
  Inspection& inspection_;
};

// The raw candidate scores of one vote, before smoothing. `longLine` 8-bit (non-zero: a support
// point), `orientation` 32-bit float degrees 0..180, `density` 32-bit float line counts, one size
// W x H. Returns a W x H 32-bit float map holding 0.7 * weaker side + 0.3 * stronger side at every
// pixel of density 2 or more and 0 elsewhere; an empty map when the inputs are missing or do not
// fit together.
cv::Mat ScoreVoteCandidates(const cv::Mat& longLine, const cv::Mat& orientation,
                            const cv::Mat& density);

// True when the vote's three maps are present and fit together: 8-bit `longLine`, 32-bit float
// `orientation` and `density`, one size.
bool VoteInputsFit(const cv::Mat& longLine, const cv::Mat& orientation, const cv::Mat& density);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_VOTE_STAGE_H_
