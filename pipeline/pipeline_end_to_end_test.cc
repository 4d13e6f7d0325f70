// The whole pipeline on rendered scenes (and, for whoever has them, on real labelled pictures):
// every estimate is the same however often and after whatever other pictures it is made, and
// most estimates land near the ground truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "evaluation/ground_truth.h"
#include "pipeline/vanishing_point_estimator.h"
#include "testing/real_pictures.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

struct Sample {
  std::string path;
  cv::Mat picture;
  VanishingPoint truth;
};

std::vector<Sample> LoadSamples(const std::vector<std::filesystem::path>& paths) {
  std::vector<Sample> samples;
  for (const std::filesystem::path& file : paths) {
    const std::string path = file.string();
    Sample sample{path, cv::imread(path, cv::IMREAD_COLOR), {}};
    EXPECT_FALSE(sample.picture.empty()) << "cannot read " << path;
    EXPECT_EQ(ReadGroundTruth(path, &sample.truth.x, &sample.truth.y), 1)
        << "no ground truth for " << path;
    samples.push_back(std::move(sample));
  }
  return samples;
}

struct Accuracy {
  const char* name;
  double nearDiagonals;  // a sane distance, as a share of the picture's diagonal
  double nearFraction;   // the share of pictures that must land that near
};

// Runs one estimator over the pictures forward and then backward, as a picture sequence would,
// checks that each picture gives the same point both times, prints the figures and checks that
// enough estimates land near the truth.
void ExpectStableAndMostlyNear(const std::vector<Sample>& samples, const Accuracy& accuracy) {
  ASSERT_GE(samples.size(), 4u) << accuracy.name;
  VanishingPointEstimator estimator;
  std::vector<VanishingPoint> forward;
  for (const Sample& sample : samples) {
    estimator.Process(sample.picture);
    forward.push_back(estimator.vanishingPoint);
  }
  for (size_t i = samples.size(); i-- > 0;) {
    estimator.Process(samples[i].picture);
    EXPECT_EQ(estimator.vanishingPoint, forward[i]) << samples[i].path;
  }

  std::vector<double> distances, diagonals;
  for (size_t i = 0; i < samples.size(); ++i) {
    distances.push_back(
        std::hypot(forward[i].x - samples[i].truth.x, forward[i].y - samples[i].truth.y));
    diagonals.push_back(std::hypot(samples[i].picture.cols, samples[i].picture.rows));
  }
  size_t near = 0;
  for (size_t i = 0; i < distances.size(); ++i) {
    near += distances[i] <= accuracy.nearDiagonals * diagonals[i] ? 1 : 0;
  }
  std::vector<double> sorted = distances;
  std::sort(sorted.begin(), sorted.end());
  const double mean = std::accumulate(distances.begin(), distances.end(), 0.0) / distances.size();
  std::printf("%s: %zu pictures, distance mean %.1f median %.1f px, %zu within %.3f diagonals\n",
              accuracy.name, distances.size(), mean, sorted[sorted.size() / 2], near,
              accuracy.nearDiagonals);
  EXPECT_GE(near, accuracy.nearFraction * distances.size())
      << "too few estimates within " << accuracy.nearDiagonals << " diagonals of the truth";
}

class PipelineEndToEndTest : public ::testing::TestWithParam<Accuracy> {};

TEST_P(PipelineEndToEndTest, EstimatesAreStableAndMostlyNearTheTruth) {
  ExpectStableAndMostlyNear(LoadSamples(testing::ScenePictures(GetParam().name)), GetParam());
}

// Sharp scenes of three sizes (the demo's 20 pixels at 640x480 is 0.025 diagonals).
INSTANTIATE_TEST_SUITE_P(RenderedScenes, PipelineEndToEndTest,
                         ::testing::Values(Accuracy{testing::kDemoScenes, 0.025, 0.75},
                                           Accuracy{testing::kSmallScenes, 0.05, 0.5},
                                           Accuracy{testing::kLargeScenes, 0.025, 0.75}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

// Real road photographs are harder: half of them within a quarter of the diagonal (100 pixels at
// 320x240).
TEST(PipelineOnRealPicturesTest, EstimatesAreStableAndMostlyNearTheTruth) {
  const auto folder = testing::RealPictureFolder();
  if (!folder) GTEST_SKIP() << testing::kRealPicturesNotRun;
  ExpectStableAndMostlyNear(LoadSamples(testing::RealPictures(*folder)),
                            Accuracy{"real pictures", 0.25, 0.5});
}

// Scenes blurred past their edges give no candidate: the estimate says so instead of making one.
TEST(PipelineEndToEndTest, ScenesWithoutEdgesGiveNoCandidate) {
  VanishingPointEstimator estimator;
  for (const std::filesystem::path& scene : testing::ScenePictures(testing::kNoCandidateScenes)) {
    estimator.Process(cv::imread(scene.string(), cv::IMREAD_COLOR));
    EXPECT_EQ(estimator.voteStage->votedScore, 0.0f) << scene;
  }
}

}  // namespace
}  // namespace trellon
