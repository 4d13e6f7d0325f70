/*
 * Tests the texture estimator from picture to point. Rendered scenes supply a known vanishing
 * point to measure the error against, while noise, flat pictures and checkerboards cover input
 * that must give no estimate. Each test reuses one estimator for several pictures, so state
 * carried over from one picture to the next can show up as a failure.
 */
#include "texture/texture_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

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

}  // namespace
}  // namespace trellon
