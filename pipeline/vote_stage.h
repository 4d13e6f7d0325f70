// VoteStage: the third pipeline stage. Scores every crossing of at least two extended lines by the
// long-line pixels below it whose orientation points at it, smooths the scores and takes the first
// maximum in row-major order as the vanishing point.
#ifndef TRELLON_PIPELINE_VOTE_STAGE_H_
#define TRELLON_PIPELINE_VOTE_STAGE_H_

#include <memory>
#include <opencv2/core.hpp>

#include "pipeline/edge_options.h"
#include "pipeline/inspection.h"
#include "pipeline/thread_team.h"
#include "pipeline/vanishing_point.h"
#include "pipeline/vector_path.h"

namespace trellon {

class LineEvidenceStage;

// What makes a candidate and what makes a support point count for it are EdgeOptions' vote
// settings: pixels crossed by at least candidateDensity extended lines are candidates; a support
// point counts when its orientation lies at most supportAngle degrees from the direction to the
// candidate, compared modulo 180 degrees (inclusive); a candidate's score is weakerSideWeight
// times its weaker side's sum plus strongerSideWeight times the stronger side's, so that by
// default candidates supported from both sides win.
// Directions up to this many degrees (inclusive) lie on the candidate's right, larger ones on its
// left.
inline constexpr float kRightSideMaxDirection = 90.0f;

// What the vote keeps from one vote to the next, one per vote stage: for each thread it ran on, a
// table of directions, whose entries stay valid for a picture size, and working buffers, whose
// contents do not carry over but whose memory a picture of the same size reuses instead of
// faulting in fresh pages.
class VoteMemory {
 public:
  VoteMemory();
  ~VoteMemory();
  VoteMemory(const VoteMemory&) = delete;
  VoteMemory& operator=(const VoteMemory&) = delete;

  struct Buffers;  // vote_stage.cc
  Buffers& buffers() { return *buffers_; }

 private:
  std::unique_ptr<Buffers> buffers_;
};

class VoteStage {
 public:
  // `inspection` receives the vote's window and bitmaps; not owned, it must outlive the stage.
  // Null: none. `options` (valid): the vote's settings.
  explicit VoteStage(Inspection* inspection = nullptr, const EdgeOptions& options = EdgeOptions())
      : inspection_(inspection != nullptr ? inspection : &NoInspection()), options_(options) {}

  // votedPoint = (-1, -1), votedScore = 0.
  void Reset();
  // Reads the stage's longLineImage, orientationImage and densityImage (same size). Always sets
  // votedPoint and returns 1; (0, 0) with votedScore 0 when no candidate scored.
  int Vote(const LineEvidenceStage& evidence);

  VanishingPoint votedPoint{-1, -1};
  // The threads the vote spreads its candidate rows over (not owned); null: the caller's alone.
  // Every result is the same whatever the threads.
  ThreadTeam* team = nullptr;
  // The largest smoothed vote score of the latest vote; 0 when no candidate scored, so callers can
  // tell "no estimate" from a point in the corner.
  float votedScore = 0;

 private:
  Inspection* inspection_;
  EdgeOptions options_;
  VoteMemory memory_;
  // The raw and the smoothed scores of the latest vote. The next vote overwrites both; they are
  // kept only so that it reuses their memory.
  cv::Mat scores_;
  cv::Mat smoothed_;
};

// The raw candidate scores of one vote, before smoothing. `longLine` 8-bit (non-zero: a support
// point), `orientation` 32-bit float degrees 0..180, `density` 32-bit float line counts, one size
// W x H. Returns a W x H 32-bit float map holding the weighted sides' score at every candidate
// and 0 elsewhere; an empty map when the inputs are missing or do not
// fit together. The vote's settings are those of `options` (valid). `path`: the compiled form of
// the scoring that runs (the processor must run it); every form gives the same map.
cv::Mat ScoreVoteCandidates(const cv::Mat& longLine, const cv::Mat& orientation,
                            const cv::Mat& density, const EdgeOptions& options = EdgeOptions(),
                            VectorPath path = FastestVectorPath());
// The same into `scores`, reusing its memory when it has the size already, with the directions
// and working buffers of `memory`, its candidate rows spread over `team` (null: the caller's
// thread alone); false (and `scores` released) when the inputs do not fit.
bool ScoreVoteCandidates(const cv::Mat& longLine, const cv::Mat& orientation,
                         const cv::Mat& density, VoteMemory* memory, cv::Mat* scores,
                         ThreadTeam* team = nullptr, const EdgeOptions& options = EdgeOptions(),
                         VectorPath path = FastestVectorPath());

// True when the vote's three maps are present and fit together: 8-bit `longLine`, 32-bit float
// `orientation` and `density`, one size.
bool VoteInputsFit(const cv::Mat& longLine, const cv::Mat& orientation, const cv::Mat& density);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_VOTE_STAGE_H_
