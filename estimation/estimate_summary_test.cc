#include "estimation/estimate_summary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "estimation/frame_run.h"
#include "estimation/method_estimator.h"
#include "estimation/still_run.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// Clock readings nest (the whole estimate's around its stages'), so the caller's stages can only
// exceed the whole by the rounding of their sum.
constexpr double kSumSlackMs = 1e-6;

cv::Mat DemoPicture() {
  return cv::imread(testing::ScenePicture(testing::kDemoScenes, 3).string(), cv::IMREAD_COLOR);
}

std::string StageList(const StageTimes& stages) {
  std::string list;
  for (const StageTime& stage : stages) {
    list += std::string(stage.name) + (stage.beside ? "* " : " ");
  }
  return list;
}

// Every method's summary: its fixed stage list, each stage timed, the caller's stages within the
// whole estimate and each beside stage too, and the estimate's own point, score and source.
TEST(EstimateSummaryTest, EveryMethodTimesItsFixedStagesWithinTheWholeEstimate) {
  const cv::Mat picture = DemoPicture();
  for (int i = 0; i < kMethodCount; ++i) {
    const EstimationMethod method = MethodAt(i);
    SCOPED_TRACE(MethodName(method));
    VanishingPointEstimator edges;
    edges.SetThreads(2);  // the fused method's texture and surface on a helper
    MethodEstimator estimator(&edges, nullptr, method);
    EXPECT_EQ(StageList(estimator.summary().stages), StageList(MethodStages(method)));
    for (int run = 0; run < 2; ++run) {  // the second with the parts built
      const EstimateResult& result = estimator.Estimate(picture);
      const EstimateSummary& summary = estimator.summary();
      EXPECT_EQ(summary.method, method);
      EXPECT_EQ(StageList(summary.stages), StageList(MethodStages(method)));
      EXPECT_EQ(StageList(result.stages), StageList(summary.stages));
      for (const StageTime& stage : summary.stages) {
        EXPECT_GT(stage.ms, 0.0) << stage.name;  // every stage ran on this picture
        EXPECT_LE(stage.ms, summary.ms) << stage.name;
      }
      EXPECT_LE(summary.CallerStageMilliseconds(), summary.ms + kSumSlackMs);
      EXPECT_EQ(summary.point, result.point);
      EXPECT_EQ(summary.score, result.score);
      EXPECT_EQ(summary.found, result.found);
      EXPECT_STREQ(summary.sourceName(), estimator.source());
    }
  }
}

TEST(EstimateSummaryTest, StageNamesAreTheMethodsOwnAndEachIsListedOnce) {
  EXPECT_EQ(StageList(MethodStages(EstimationMethod::kEdges)),
            "edges_preprocess edges_line_evidence edges_vote ");
  EXPECT_EQ(StageList(MethodStages(EstimationMethod::kFused)),
            "edges_preprocess edges_line_evidence edges_vote texture_prepare* "
            "texture_filter_bank* texture_vote* surface_likeness* surface_search* fused_wait "
            "fused_rule ");
  const std::vector<const char*> names = AllStageNames();
  EXPECT_EQ(names.size(), 10u);
  for (size_t a = 0; a < names.size(); ++a) {
    for (size_t b = a + 1; b < names.size(); ++b) EXPECT_STRNE(names[a], names[b]);
  }
}

// A picture no method can use, and one no stage after the first reaches, keep the method's list:
// a table of summaries never loses a column.
TEST(EstimateSummaryTest, APictureTheMethodCannotUseKeepsItsStageList) {
  for (int i = 0; i < kMethodCount; ++i) {
    const EstimationMethod method = MethodAt(i);
    SCOPED_TRACE(MethodName(method));
    VanishingPointEstimator edges;
    MethodEstimator estimator(&edges, nullptr, method);
    for (const cv::Mat& picture : {cv::Mat(), cv::Mat(9, 9, CV_8UC3, cv::Scalar(40, 80, 120))}) {
      estimator.Estimate(picture);
      // No method finds a point in an empty picture; a baseline may find one in any other.
      if (picture.empty()) {
        EXPECT_FALSE(estimator.summary().found);
      }
      EXPECT_EQ(estimator.summary().source == FusedSource::kNone, !estimator.summary().found);
      EXPECT_EQ(StageList(estimator.summary().stages), StageList(MethodStages(method)));
    }
  }
}

// The still run and the frame run carry the summary, its time the run's own.
TEST(EstimateSummaryTest, TheStillAndFrameRunsCarryIt) {
  StillRunner still(nullptr, EstimationMethod::kTexture);
  StillRunResult picture;
  ASSERT_TRUE(still.RunImage(DemoPicture(), &picture));
  EXPECT_EQ(picture.summary.method, EstimationMethod::kTexture);
  EXPECT_EQ(picture.summary.point, picture.estimate.point);
  EXPECT_EQ(picture.summary.ms, picture.Milliseconds());
  EXPECT_EQ(StageList(picture.summary.stages), StageList(MethodStages(EstimationMethod::kTexture)));

  FrameRunner frames(nullptr, EstimationMethod::kSurface);
  FrameRunResult frame;
  ASSERT_TRUE(frames.Run(DemoPicture(), &frame, nullptr));
  EXPECT_EQ(frame.summary.method, EstimationMethod::kSurface);
  EXPECT_EQ(frame.summary.ms, frame.Milliseconds());
  EXPECT_EQ(StageList(frame.summary.stages), StageList(MethodStages(EstimationMethod::kSurface)));
}

}  // namespace
}  // namespace trellon
