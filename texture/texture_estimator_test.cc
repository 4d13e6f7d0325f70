#include "texture/texture_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tools/scene_layout.h"
#include "tools/scene_renderer.h"

namespace trellon {
namespace {

struct Scene {
  cv::Mat picture;
  cv::Point2f vanishing;
};

Scene Render(uint64_t seed, int index, int width, int height) {
  const scenes::SceneLayout layout = scenes::RandomSceneLayout(seed, index, width, height);
  const cv::Point2d vanishing = layout.VanishingPoint();
  return {scenes::RenderScene(layout),
          cv::Point2f(static_cast<float>(vanishing.x), static_cast<float>(vanishing.y))};
}

// Dividing by the diagonal makes the limits independent of picture size: at 320x240 the diagonal
// is 400 pixels, so an error of 0.05 is 20 pixels.
double NormalisedError(cv::Point2f estimate, const Scene& scene) {
  return cv::norm(estimate - scene.vanishing) / std::hypot(scene.picture.cols, scene.picture.rows);
}

cv::Mat Noise(int width, int height) {
  cv::Mat picture(height, width, CV_8UC3);
  // The upper bound of randu is exclusive, so 256 is needed for the value 255 to occur.
  cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
  return picture;
}

cv::Mat Checkerboard(int width, int height, int square) {
  cv::Mat picture(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The parity of the square's column plus row picks the colour: with 32-pixel squares, pixel
      // (40, 10) is in column 1, row 0, an odd sum, so it is white.
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b::all((x / square + y / square) % 2 ? 255 : 0);
    }
  }
  return picture;
}

TEST(TextureEstimatorTest, APictureItCannotUseGivesNoEstimate) {
  const cv::Mat unusable[] = {
      cv::Mat(),
      cv::Mat(240, 320, CV_8UC1, cv::Scalar(100)),
      cv::Mat(240, 320, CV_32FC3, cv::Scalar::all(0.5)),
      cv::Mat(240, 320, CV_8UC3, cv::Scalar(90, 120, 150)),  // flat: no texture anywhere
      cv::Mat(480, 640, CV_8UC3, cv::Scalar(0, 0, 0)),
      cv::Mat(1, 1, CV_8UC3, cv::Scalar(0, 0, 255)),
      // Smaller than the working picture in either direction: its texture would be made up.
      Noise(2, 2),
      Noise(1, 320),
      Noise(4000, 1),
      Noise(319, 240),
      Noise(320, 239),
  };
  TextureEstimator estimator;
  const Scene scene = Render(3, 0, 320, 240);
  for (const cv::Mat& picture : unusable) {
    // Fills the estimator with voters and scores, so that the checks below would catch values left
    // over from this picture.
    ASSERT_TRUE(estimator.Estimate(scene.picture).found);  // a usable picture before each
    const TextureEstimate estimate = estimator.Estimate(picture);
    EXPECT_FALSE(estimate.found) << picture.size() << " type " << picture.type();
    EXPECT_EQ(estimate.point, cv::Point2f(0, 0));
    // Holds for both ways of failing: a wrong type or size returns before the vote, while a flat
    // picture goes through the filter bank and must yield no voters.
    EXPECT_EQ(estimate.voters, 0);
  }
}

TEST(TextureEstimatorTest, TexturesThatMeetNowhereGiveNoEstimate) {
  // Straight rows of squares vote, but for no point more than chance would.
  const struct {
    int width, height, square;
  } boards[] = {{640, 480, 32}, {320, 240, 32}, {320, 240, 16}};
  TextureEstimator estimator;
  for (const auto& board : boards) {
    const TextureEstimate estimate =
        estimator.Estimate(Checkerboard(board.width, board.height, board.square));
    // Having voters shows that the board is turned down for its low rise and not for a lack of
    // texture.
    EXPECT_GT(estimate.voters, 0);
    EXPECT_LT(estimate.rise, kMinTextureRise) << board.width << " " << board.square;
    EXPECT_FALSE(estimate.found) << board.width << " " << board.square;
    EXPECT_EQ(estimate.point, cv::Point2f(0, 0));
  }
  // A walkway rises well above the margin.
  const TextureEstimate walkway = estimator.Estimate(Render(3, 0, 320, 240).picture);
  EXPECT_TRUE(walkway.found);
  EXPECT_GT(walkway.rise, 3 * kMinTextureRise);
}

TEST(TextureEstimatorTest, RenderedWalkwaysLieNearTheirVanishingPoint) {
  TextureEstimator estimator;
  double sum = 0;
  const int count = 8;
  for (int i = 0; i < count; ++i) {
    const Scene scene = Render(3, i, 320, 240);
    const TextureEstimate estimate = estimator.Estimate(scene.picture);
    // Stops the test here, since a picture without an estimate has its point at (0, 0) and the
    // error below would mean nothing.
    ASSERT_TRUE(estimate.found) << "scene " << i;
    const double error = NormalisedError(estimate.point, scene);
    EXPECT_LE(error, 0.05) << "scene " << i << ": " << estimate.point << " for " << scene.vanishing;
    sum += error;
  }
  // The mean is held tighter than each scene: 0.02 is 8 pixels at this size, so one scene may come
  // near 20 pixels only if the others do better.
  EXPECT_LE(sum / count, 0.02);
}

TEST(TextureEstimatorTest, OtherSizesAreEstimatedAt320x240AndScaledBack) {
  const Scene scene = Render(4, 1, 320, 240);
  TextureEstimator estimator;
  const TextureEstimate small = estimator.Estimate(scene.picture);
  ASSERT_TRUE(small.found);
  // Twice the size, pixel centres kept: area interpolation gives the same working picture back.
  cv::Mat large;
  // Nearest-neighbour doubling turns each pixel into a 2x2 block of equal values, whose mean is
  // that pixel again; a smoothing interpolation would change the working picture.
  cv::resize(scene.picture, large, cv::Size(640, 480), 0, 0, cv::INTER_NEAREST);
  const TextureEstimate estimate = estimator.Estimate(large);
  ASSERT_TRUE(estimate.found);
  // Follows from PicturePoint at twice the size: (x + 0.5) * 2 - 0.5 = 2x + 0.5, so 100 becomes
  // 200.5.
  EXPECT_NEAR(estimate.point.x, 2 * small.point.x + 0.5f, 1e-3);
  EXPECT_NEAR(estimate.point.y, 2 * small.point.y + 0.5f, 1e-3);
  // And the estimate of a picture does not depend on the picture before it.
  const TextureEstimate again = estimator.Estimate(scene.picture);
  // Compared exactly, without a tolerance: the same picture has to repeat the same result even
  // after one of another size has used the buffers.
  EXPECT_EQ(again.point, small.point);
  EXPECT_EQ(again.score, small.score);
}

// FNV-1a over a map's bytes: one number that changes with any bit of any value.
uint64_t MapHash(const cv::Mat& map) {
  uint64_t hash = 1469598103934665603ull;
  for (int r = 0; r < map.rows; ++r) {
    const uchar* row = map.ptr<uchar>(r);
    for (size_t i = 0; i < map.cols * map.elemSize(); ++i) {
      hash = (hash ^ row[i]) * 1099511628211ull;
    }
  }
  return hash;
}

struct ExactEstimate {
  float x, y, score, rise;
  int voters;
  uint64_t orientation, confidence, scores;  // MapHash of the field's maps and the score map
};

// Estimators share the bank's spectra, the stamps and the refinement's tables, built once per
// process: a fresh estimator and a reused one, alone or in threads, give every bit of what each
// estimator gave with tables of its own (recorded from that build).
TEST(TextureEstimatorTest, SharedTablesGiveTheSameEstimatesInParallel) {
  const ExactEstimate recorded[] = {
      {0x1.3f6a7ep+7, 0x1.2b8bacp+7, 0x1.158a5ep+5, 0x1.026016p+0, 1577, 0x8a0db0d74df2210eull,
       0x12e292ece9d5d7d4ull, 0xd4dbb003492c69edull},
      {0x1.84f834p+8, 0x1.9a7d9cp+7, 0x1.9a1d58p+4, 0x1.52477ap-1, 3232, 0x9c078c5275e1738dull,
       0xf44ed06f5eebfe79ull, 0x31d706c7214224aeull},
      {0x1.061f08p+8, 0x1.6071d8p+7, 0x1.a8e56cp+5, 0x1.45b032p+0, 2842, 0xe42f3cd027caf581ull,
       0xa6cd3f980003a905ull, 0x18797a0decd3c491ull},
      {0x1.7e357p+8, 0x1.780a14p+7, 0x1.54beacp+4, 0x1.15e1dep-1, 2542, 0x4af966b3b773a781ull,
       0xbf8c5e63f5217e09ull, 0xab4819e31f65909ull},
  };
  std::vector<cv::Mat> pictures;
  pictures.reserve(4);
  for (int i = 0; i < 4; ++i) pictures.push_back(Render(5, i, 640, 480).picture);
  auto check = [&](TextureEstimator* estimator, size_t i, const std::string& how) {
    const TextureEstimate e = estimator->Estimate(pictures[i]);
    const ExactEstimate& r = recorded[i];
    const std::string what = how + ", scene " + std::to_string(i);
    EXPECT_EQ(e.point, cv::Point2f(r.x, r.y)) << what;
    EXPECT_EQ(e.score, r.score) << what;
    EXPECT_EQ(e.rise, r.rise) << what;
    EXPECT_EQ(e.voters, r.voters) << what;
    EXPECT_EQ(MapHash(estimator->field().orientation), r.orientation) << what;
    EXPECT_EQ(MapHash(estimator->field().confidence), r.confidence) << what;
    EXPECT_EQ(MapHash(estimator->scoreMap()), r.scores) << what;
  };
  TextureEstimator reused;
  for (size_t i = 0; i < pictures.size(); ++i) check(&reused, i, "reused");
  for (size_t i = 0; i < pictures.size(); ++i) {
    TextureEstimator fresh;
    check(&fresh, i, "fresh");
  }
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      TextureEstimator own;
      for (size_t k = 0; k < pictures.size(); ++k) {
        check(&own, (t + k) % pictures.size(), "thread " + std::to_string(t));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace trellon
