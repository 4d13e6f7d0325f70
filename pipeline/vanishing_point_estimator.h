// VanishingPointEstimator: the one entry point of the estimation pipeline. Hand it one colour
// picture at a time with Process, then read result() (or vanishingPoint), in that picture's pixel
// coordinates: x from the left, y from the top, both in whole pixels.
//
// The estimator owns its three stages, which keep their images from one picture to the next and
// re-create them only when the picture format changes. It is not thread-safe: use one estimator
// per thread. One estimate may itself use several threads (SetThreads), with the same results.
#ifndef TRELLON_PIPELINE_VANISHING_POINT_ESTIMATOR_H_
#define TRELLON_PIPELINE_VANISHING_POINT_ESTIMATOR_H_

#include <memory>
#include <opencv2/core.hpp>

#include "pipeline/edge_options.h"
#include "pipeline/inspection.h"
#include "pipeline/line_evidence_stage.h"
#include "pipeline/preprocess_stage.h"
#include "pipeline/thread_team.h"
#include "pipeline/vanishing_point.h"
#include "pipeline/vote_stage.h"
#include "timing/stage_times.h"

namespace trellon {

// The stages of one Process call, as EstimateResult::stages names them: the preprocess stage, the
// line-evidence stage (with the inspection images made beside the vote, when Process waits for
// them) and the vote.
inline constexpr char kEdgesPreprocessStage[] = "edges_preprocess";
inline constexpr char kEdgesLineEvidenceStage[] = "edges_line_evidence";
inline constexpr char kEdgesVoteStage[] = "edges_vote";

// What one Process call found.
struct EstimateResult {
  // vanishingPoint after the call. Without a candidate the vote's point is (0, 0); tell "no
  // estimate" from a point in the corner by `found`, never by the point.
  VanishingPoint point{320, 120};
  float score = 0;     // the vote's largest smoothed score; 0 when no candidate scored
  bool found = false;  // whether a candidate scored, so that `point` is this picture's estimate
  // The three stages above, in that order, each with the milliseconds it took; 0 for those that
  // did not run (after a missing picture).
  StageTimes stages = {{kEdgesPreprocessStage}, {kEdgesLineEvidenceStage}, {kEdgesVoteStage}};
};

class VanishingPointEstimator {
 public:
  // `inspection` receives the stages' inspection output; it is not owned and must outlive the
  // estimator. Null means no inspection output at all. `options` must be valid
  // (EdgeOptions::IsValid); the defaults are the specified method.
  explicit VanishingPointEstimator(Inspection* inspection = nullptr,
                                   const EdgeOptions& options = EdgeOptions());
  ~VanishingPointEstimator();
  VanishingPointEstimator(const VanishingPointEstimator&) = delete;
  VanishingPointEstimator& operator=(const VanishingPointEstimator&) = delete;

  // `image`: 3-channel 8-bit BGR, at least 1x1, only read. Always returns 1. A missing or empty
  // image leaves vanishingPoint unchanged and runs no stage on stale images; its result is then
  // "not found".
  int Process(const cv::Mat& image);

  // The result of the latest Process call ("not found" at the default point before the first).
  const EstimateResult& result() const { return result_; }

  // With lineEvidenceStage->inspectionImagesBeside, the segment and Hough images are made on
  // threads of their own, and Process waits for them after the vote. With this set as well,
  // Process returns without waiting: the caller calls FinishInspectionImages as soon as it has
  // time (the dialog: when its event loop is next idle), and before anything reads the segment
  // image or those bitmaps. The next Process and the destructor finish them first too. Off by
  // default.
  bool finishInspectionImagesLater = false;
  // Waits for the images made beside the last Process and saves their bitmaps; nothing when none
  // is at work.
  void FinishInspectionImages() { lineEvidenceStage->FinishInspectionImages(); }

  // The line evidence of the latest Process, for methods that weigh it with evidence of their own:
  // views of the line-evidence stage's images, valid until the next Process. `longLine` is CV_8U,
  // the picture's size, non-zero on the long-line pixels; `orientation` CV_32F, the same size, each
  // pixel's edge direction in degrees 0..180 from the x axis toward y. Either may be empty.
  // `lines`: the extended long lines (a record without a line has valid 0), in the coordinates of
  // the vote's point.
  struct LineEvidence {
    cv::Mat longLine;
    cv::Mat orientation;
    const std::vector<LineRecord>* lines = nullptr;
  };
  LineEvidence lineEvidence() const;

  // The threads one Process may use, the caller's included: 1 (the default) for the caller alone,
  // 0 for automatic (the machine's cores, at most kMostAutomaticThreads). The helpers work only
  // while this estimate is the only one in the process (thread_team.h). Every result is the same
  // whatever the setting.
  void SetThreads(int threads) { team_.SetThreads(threads); }
  int threads() const { return team_.threads(); }
  // The estimator's threads, for methods that run beside the edge method on the same picture.
  ThreadTeam& team() { return team_; }

  // The settings the estimator was built with.
  const EdgeOptions& options() const { return options_; }

  // The current estimate: (320, 120) until the first vote, then the vote stage's point.
  VanishingPoint vanishingPoint{320, 120};

  std::unique_ptr<PreprocessStage> preprocessStage;
  std::unique_ptr<LineEvidenceStage> lineEvidenceStage;
  std::unique_ptr<VoteStage> voteStage;

 private:
  EdgeOptions options_;
  EstimateResult result_;
  ThreadTeam team_;
};

}  // namespace trellon

#endif  // TRELLON_PIPELINE_VANISHING_POINT_ESTIMATOR_H_
