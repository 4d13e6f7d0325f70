/*
 * Tests the camera's projection and the random scene layouts built on it. The camera is checked by
 * sending pixels out along their rays and back, and by comparing vanishing points with the tangent
 * formula for a single turn. The layouts are checked over several seeds, picture numbers and
 * sizes: the walkway's edges, projected as plain points, must run to the point the layout reports.
 */
#include "tools/scene_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/scene_layout.h"

namespace trellon::scenes {
namespace {

constexpr double kSubPixel = 1e-6;
// The looser limit is for points very far away but not at infinity, which only come close to the
// vanishing point.
constexpr double kOnePixel = 1.0;

struct Pose {
  double yaw, pitch, roll;
};

// No turn, yaw alone and pitch alone come first, then two poses that mix all three with roll.
const Pose kPoses[] = {{0, 0, 0}, {12, 0, 0}, {0, 9, 0}, {-14, 6, 1.5}, {7, 3, -2}};

TEST(CameraTest, ProjectingAPointOnAPixelsRayGivesThatPixelBack) {
  for (const Pose& pose : kPoses) {
    const Camera camera =
        Camera::Make(560, 321.5, 238.0, {0.3, 1.6, 0}, pose.yaw, pose.pitch, pose.roll);
    for (const cv::Point2d pixel :
         {cv::Point2d(0, 0), cv::Point2d(639, 479), cv::Point2d(100, 400)}) {
      cv::Point2d back;
      // The factor 7 only moves the point along its ray; dividing by depth cancels it.
      ASSERT_TRUE(
          camera.Project(camera.position + camera.RayThrough(pixel.x, pixel.y) * 7.0, &back));
      EXPECT_NEAR(back.x, pixel.x, kSubPixel) << "yaw " << pose.yaw << " pitch " << pose.pitch;
      EXPECT_NEAR(back.y, pixel.y, kSubPixel) << "yaw " << pose.yaw << " pitch " << pose.pitch;
    }
    cv::Point2d behind;
    EXPECT_FALSE(camera.Project(camera.position - camera.forward, &behind));
  }
}

// Looking down puts the horizon above the centre; turning right moves the walkway's far end to
// the left. Signs here are what the scene descriptions promise.
TEST(CameraTest, PitchAndYawMoveTheVanishingPointAsDescribed) {
  const double focal = 500, cx = 320, cy = 240;
  cv::Point2d vp;
  ASSERT_TRUE(Camera::Make(focal, cx, cy, {0, 1.6, 0}, 0, 8, 0).VanishingPointOf({0, 0, 1}, &vp));
  EXPECT_NEAR(vp.x, cx, kSubPixel);
  // 500 * tan(8 degrees) is about 70.3, so the point lies near y = 169.7, above the centre at 240.
  EXPECT_NEAR(vp.y, cy - focal * std::tan(8 * CV_PI / 180), kSubPixel);
  ASSERT_TRUE(Camera::Make(focal, cx, cy, {0, 1.6, 0}, 10, 0, 0).VanishingPointOf({0, 0, 1}, &vp));
  EXPECT_NEAR(vp.x, cx - focal * std::tan(10 * CV_PI / 180), kSubPixel);
  EXPECT_NEAR(vp.y, cy, kSubPixel);
}

// The written vanishing point is where the walkway's edges really meet: far points on both
// edges project onto it, and each edge's near-to-far line passes through it.
TEST(SceneLayoutTest, WalkwayEdgesMeetAtTheVanishingPointInsideThePicture) {
  // Besides the usual shape this has a very small picture and an upright one, since the layout's
  // limits are shares of width and height.
  const cv::Size sizes[] = {{640, 480}, {320, 240}, {64, 48}, {480, 640}};
  for (const cv::Size size : sizes) {
    for (uint64_t seed : {1ull, 2ull, 987654321ull}) {
      for (int index = 0; index < 40; ++index) {
        const SceneLayout layout = RandomSceneLayout(seed, index, size.width, size.height);
        const cv::Point2d vp = layout.VanishingPoint();
        const std::string where = "seed " + std::to_string(seed) + " picture " +
                                  std::to_string(index) + " size " + std::to_string(size.width);
        // These bounds are a little wider than the box RandomCamera accepts, 0.08 to 0.92 of the
        // width and 0.1 to 0.55 of the height.
        EXPECT_GT(vp.x, 0.05 * size.width) << where;
        EXPECT_LT(vp.x, 0.95 * size.width) << where;
        EXPECT_GT(vp.y, 0.05 * size.height) << where;
        EXPECT_LT(vp.y, 0.6 * size.height) << where;
        for (const double edge : {-layout.walkway_half_width, layout.walkway_half_width}) {
          cv::Point2d near_point, mid_point, far_point;
          ASSERT_TRUE(layout.camera.Project({edge, 0, 4.0}, &near_point)) << where;
          ASSERT_TRUE(layout.camera.Project({edge, 0, 30.0}, &mid_point)) << where;
          ASSERT_TRUE(layout.camera.Project({edge, 0, 1e6}, &far_point)) << where;
          EXPECT_LT(cv::norm(far_point - vp), kOnePixel) << where;
          const cv::Point2d along = mid_point - near_point;
          // The cross product divided by the line's length is the point's distance from the line:
          // for a line along (3, 4) and an offset of (5, 0) it is 20 / 5 = 4.
          const double off_line = std::abs(along.cross(vp - near_point)) / cv::norm(along);
          EXPECT_LT(off_line, 1e-6 * size.width) << where;
        }
      }
    }
  }
}

TEST(SceneLayoutTest, HeaderDescribesTheSceneInFourLines) {
  const SceneLayout layout = RandomSceneLayout(5, 3, 640, 480);
  const std::vector<std::string> lines = layout.Describe("scene_004");
  ASSERT_EQ(lines.size(), 4u);
  // rfind with position 0 can only match at the start, so this tests how the line begins.
  EXPECT_EQ(lines[0].rfind("trellon-scenes", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("scene_004 640x480"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("seed 5 picture 3;", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("camera f=", 0), 0u) << lines[2];
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace trellon::scenes
