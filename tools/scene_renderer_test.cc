#include "tools/scene_renderer.h"

#include <gtest/gtest.h>

#include <optional>

#include "tools/scene_textures.h"

namespace trellon::scenes {
namespace {

constexpr double kCoverageEpsilon = 1e-9;

TEST(StripeCoverageTest, IsTheExactShareOfTheFootprintUnderStripes) {
  struct Case {
    double u, period, stripe, footprint, expected;
  } const cases[] = {
      {0.0, 1.0, 0.1, 0.0, 1.0},        // point sample on a stripe
      {0.5, 1.0, 0.1, 0.0, 0.0},        // point sample between stripes
      {-1.02, 1.0, 0.1, 0.0, 1.0},      // negative positions too
      {0.0, 1.0, 0.1, 0.05, 1.0},       // footprint inside the stripe
      {0.05, 1.0, 0.1, 0.1, 0.5},       // footprint straddling the stripe's edge
      {0.37, 1.0, 0.1, 1.0, 0.1},       // a whole period: the mean, wherever it starts
      {-4.2, 0.3, 0.01, 3.0, 1 / 30.},  // ten periods
      {0.5, 1.0, 0.1, 0.2, 0.0},        // footprint between stripes
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(StripeCoverage(c.u, c.period, c.stripe, c.footprint), c.expected, kCoverageEpsilon)
        << "u " << c.u << " period " << c.period << " stripe " << c.stripe << " footprint "
        << c.footprint;
  }
}

TEST(RenderSceneTest, SameLayoutGivesTheSamePictureAndOthersDiffer) {
  const cv::Mat first = RenderScene(RandomSceneLayout(7, 0, 160, 120));
  const cv::Mat again = RenderScene(RandomSceneLayout(7, 0, 160, 120));
  ASSERT_EQ(first.type(), CV_8UC3);
  ASSERT_EQ(first.size(), cv::Size(160, 120));
  EXPECT_EQ(cv::norm(first, again, cv::NORM_INF), 0.0);
  for (const cv::Mat& other : {RenderScene(RandomSceneLayout(8, 0, 160, 120)),
                               RenderScene(RandomSceneLayout(7, 1, 160, 120))}) {
    EXPECT_GT(cv::norm(first, other, cv::NORM_L1) / first.total(), 10.0)
        << "pictures of different scenes should differ throughout";
  }
}

// The renderer and the written vanishing point share one geometry: along the projected walkway
// the picture shows paving, beside it grass, above the horizon sky.
TEST(RenderSceneTest, SurfacesAppearWhereTheCameraProjectsThem) {
  for (int index = 0; index < 4; ++index) {
    SceneLayout layout = RandomSceneLayout(11, index, 320, 240);
    layout.verge_left = layout.verge_right = Verge::kGrass;
    layout.facades.clear();
    layout.posts.clear();
    layout.paving.colour = {0.55, 0.55, 0.56};
    layout.paving.joint_colour = layout.paving.colour * 0.6;
    const cv::Mat picture = RenderSharp(layout);  // RGB floats
    int checked = 0;
    // The colour at a world point, or nothing when it falls outside the picture.
    auto at = [&](const cv::Vec3d& world) -> std::optional<cv::Vec3f> {
      cv::Point2d pixel;
      if (!layout.camera.Project(world, &pixel)) return std::nullopt;
      const cv::Point rounded(int(std::lround(pixel.x)), int(std::lround(pixel.y)));
      if (!cv::Rect(0, 0, picture.cols, picture.rows).contains(rounded)) return std::nullopt;
      ++checked;
      return picture.at<cv::Vec3f>(rounded);
    };
    const double verge_x = layout.walkway_half_width + layout.curb_width + 1.0;
    for (double z : {5.0, 8.0, 14.0}) {
      if (const auto paving = at({0.5 * layout.walkway_half_width, 0, z})) {
        EXPECT_LT((*paving)[1], 1.15 * (*paving)[0])
            << "paving expected, picture " << index << " z " << z;
      }
      for (double side : {-1.0, 1.0}) {
        if (const auto grass = at({side * verge_x, 0, z})) {
          EXPECT_GT((*grass)[1], 1.3 * (*grass)[0])
              << "grass expected, picture " << index << " z " << z << " side " << side;
        }
      }
    }
    EXPECT_GE(checked, 5) << "too few probes inside picture " << index;
    const cv::Point2d vp = layout.VanishingPoint();
    const cv::Vec3f sky = picture.at<cv::Vec3f>(int(vp.y * 0.3), int(vp.x));
    EXPECT_GT(sky[2], sky[0]) << "sky expected above the horizon, picture " << index;
  }
}

}  // namespace
}  // namespace trellon::scenes
