// Method estimators running at once in threads, each with its own inspection: every one gives
// exactly the points, scores and bitmaps it gives alone. Run under ThreadSanitizer by
// `make test-thread`.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <thread>
#include <vector>

#include "estimation/method_estimator.h"
#include "testing/bitmap_record.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// One way to run an estimator. With `inspecting` false it gets a null inspection, and `debug` then
// changes nothing.
struct EstimatorSetup {
  EstimationMethod method;
  bool inspecting;
  bool debug;
};

struct Outcome {
  std::vector<EstimateResult> results;
  std::map<std::string, std::vector<std::string>> bitmaps;
};

// Builds a record and estimators of its own, so that calls running at once have only the setup and
// the pictures in common here, both read and not written. One estimator takes all pictures in
// turn, so its later results also cover reuse after earlier pictures.
Outcome RunAll(const EstimatorSetup& setup, const std::vector<cv::Mat>& pictures) {
  testing::BitmapRecord record;
  record.SetDebug(setup.debug);
  Inspection* inspection = setup.inspecting ? &record : nullptr;
  VanishingPointEstimator edges(inspection);
  MethodEstimator estimator(&edges, inspection, setup.method);
  Outcome outcome;
  for (const cv::Mat& picture : pictures) outcome.results.push_back(estimator.Estimate(picture));
  outcome.bitmaps = record.versions;
  return outcome;
}

// The runs made one after another are the reference for the threaded ones. Two pictures from each
// of two sets and nine setups (four methods twice, plus one) give nine threads of four estimates
// each.
TEST(ParallelEstimatorsTest, MixedMethodsAndInspectionsGiveWhatEachGivesAlone) {
  std::vector<cv::Mat> pictures;
  for (const char* set : {testing::kSmallScenes, testing::kDemoScenes}) {
    for (size_t i = 0; i < 2; ++i) {
      pictures.push_back(cv::imread(testing::ScenePicture(set, i).string(), cv::IMREAD_COLOR));
      ASSERT_FALSE(pictures.back().empty());
    }
  }
  std::vector<EstimatorSetup> setups;
  for (const EstimationMethod method : {EstimationMethod::kEdges, EstimationMethod::kTexture,
                                        EstimationMethod::kFused, EstimationMethod::kSurface}) {
    setups.push_back({method, false, false});
    setups.push_back({method, true, true});
  }
  // Added last so that alone.back() is the edge method without debug, to be held against alone[1],
  // the same method with debug.
  setups.push_back({EstimationMethod::kEdges, true, false});

  std::vector<Outcome> alone;
  alone.reserve(setups.size());
  for (const EstimatorSetup& setup : setups) alone.push_back(RunAll(setup, pictures));

  // Sized before a thread starts: each thread then assigns its own element, and the vector does
  // not reallocate meanwhile.
  std::vector<Outcome> together(setups.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < setups.size(); ++i) {
    // `i` is captured by value because the loop changes it while the thread runs; what is captured
    // by reference outlives the joins below.
    threads.emplace_back([&, i] { together[i] = RunAll(setups[i], pictures); });
  }
  for (std::thread& thread : threads) thread.join();

  for (size_t i = 0; i < setups.size(); ++i) {
    const std::string what = std::string(MethodName(setups[i].method)) +
                             (setups[i].inspecting ? " inspecting" : " quiet") +
                             (setups[i].debug ? " with debug" : "");
    ASSERT_EQ(together[i].results.size(), alone[i].results.size()) << what;
    for (size_t p = 0; p < pictures.size(); ++p) {
      EXPECT_EQ(together[i].results[p].point, alone[i].results[p].point) << what << ", " << p;
      // Compared exactly, without a tolerance: running in parallel may not change even the last
      // bit of a score.
      EXPECT_EQ(together[i].results[p].score, alone[i].results[p].score) << what << ", " << p;
      EXPECT_EQ(together[i].results[p].found, alone[i].results[p].found) << what << ", " << p;
    }
    EXPECT_TRUE(together[i].bitmaps == alone[i].bitmaps) << what;
    // An inspection gets the edge stages' bitmaps, or with debug output the method's own views.
    const EstimationMethod method = setups[i].method;
    const bool leavesBitmaps =
        MethodTraitsOf(method).lineEvidence || (setups[i].debug && !MethodViews(method).empty());
    // Checks the reference itself, so that two empty maps cannot pass as equal where bitmaps are
    // due.
    EXPECT_EQ(alone[i].bitmaps.empty(), !(setups[i].inspecting && leavesBitmaps)) << what;
  }
  // Debug decides the debug-only bitmaps of that estimator alone.
  EXPECT_GT(alone[1].bitmaps.size(), alone.back().bitmaps.size());
}

}  // namespace
}  // namespace trellon
