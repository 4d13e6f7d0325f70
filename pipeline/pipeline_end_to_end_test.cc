// The whole pipeline on the shared pictures: every estimate is the same however often and after
// whatever other pictures it is made, and most estimates land near the ground truth.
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

#include "pipeline/vanishing_point_estimator.h"

namespace trellon {
namespace {

struct Sample {
  std::string path;
  cv::Mat picture;
  VanishingPoint truth;
};

// The ground truth sits beside the picture as NAME.txt, its fifth line holding "x y".
bool ReadTruth(const std::string& picturePath, VanishingPoint* truth) {
  std::ifstream file(std::filesystem::path(picturePath).replace_extension(".txt"));
  std::string line;
  for (int i = 0; i < 5; ++i) {
    if (!std::getline(file, line)) return false;
  }
  std::istringstream fields(line);
  return static_cast<bool>(fields >> truth->x >> truth->y);
}

std::vector<Sample> LoadSamples(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  const std::filesystem::path dir = std::filesystem::path(TRELLON_DATA_DIR) / folder;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".bmp") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Sample> samples;
  for (const std::string& path : paths) {
    Sample sample{path, cv::imread(path, cv::IMREAD_COLOR), {}};
    EXPECT_FALSE(sample.picture.empty()) << "cannot read " << path;
    EXPECT_TRUE(ReadTruth(path, &sample.truth)) << "no ground truth for " << path;
    samples.push_back(std::move(sample));
  }
  return samples;
}

struct Accuracy {
  const char* folder;
  double nearPixels;    // a sane distance for pictures of this size
  double nearFraction;  // the share of pictures that must land that near
};

class PipelineEndToEndTest : public ::testing::TestWithParam<Accuracy> {};

TEST_P(PipelineEndToEndTest, EstimatesAreStableAndMostlyNearTheTruth) {
  const Accuracy accuracy = GetParam();
  const std::vector<Sample> samples = LoadSamples(accuracy.folder);
  ASSERT_GE(samples.size(), 10u) << "pictures missing under " << TRELLON_DATA_DIR;

  // One estimator for all pictures, forward and then backward, as a picture sequence would.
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

  std::vector<double> distances;
  for (size_t i = 0; i < samples.size(); ++i) {
    distances.push_back(
        std::hypot(forward[i].x - samples[i].truth.x, forward[i].y - samples[i].truth.y));
  }
  const auto within = [&](double pixels) {
    return std::count_if(distances.begin(), distances.end(), [&](double d) { return d <= pixels; });
  };
  std::vector<double> sorted = distances;
  std::sort(sorted.begin(), sorted.end());
  const double mean = std::accumulate(distances.begin(), distances.end(), 0.0) / distances.size();
  std::printf("%s: %zu pictures, distance mean %.1f median %.1f, within 20 px %td, 50 px %td\n",
              accuracy.folder, distances.size(), mean, sorted[sorted.size() / 2], within(20),
              within(50));
  EXPECT_GE(within(accuracy.nearPixels), accuracy.nearFraction * distances.size())
      << "too few estimates within " << accuracy.nearPixels << " px of the truth";
}

// Synthetic walkways are clean; the road pictures are real and half their size.
INSTANTIATE_TEST_SUITE_P(SharedPictures, PipelineEndToEndTest,
                         ::testing::Values(Accuracy{"synthetic", 20, 0.75},
                                           Accuracy{"road320", 100, 0.5}),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
}  // namespace trellon
