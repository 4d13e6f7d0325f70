/*
 * Feeds short frame lists through a fresh smoother per case and compares each output with a
 * hand-worked one, then checks the window limits and Reset. Early outputs come from a window that
 * is still filling, so they are medians of fewer points.
 */
#include "estimation/point_smoother.h"

#include <gtest/gtest.h>

#include <vector>

namespace trellon {
namespace {

struct Frame {
  bool found;
  int x, y;
};

TEST(PointSmootherTest, TheMedianOfTheLatestFoundPointsFollowsWithItsLag) {
  const struct {
    const char* name;
    int frames;
    std::vector<Frame> in;
    // One point per input frame. In the outlier case the fourth window holds x = 10, 12, 11, 300:
    // the middle pair 11 and 12 averages 11.5, rounded to 12. The fifth frame adds another 11 and
    // the median returns to 11.
    std::vector<VanishingPoint> out;
  } cases[] = {
      {"one frame: no smoothing", 1, {{true, 5, 7}, {true, 90, 1}}, {{5, 7}, {90, 1}}},
      {"an outlier among agreeing frames is ignored",
       5,
       {{true, 10, 10}, {true, 12, 10}, {true, 11, 10}, {true, 300, -40}, {true, 11, 11}},
       {{10, 10}, {11, 10}, {11, 10}, {12, 10}, {11, 10}}},
      {"a jump is followed after frames / 2 + 1 frames",
       3,
       {{true, 0, 0}, {true, 0, 0}, {true, 0, 0}, {true, 50, 20}, {true, 50, 20}, {true, 50, 20}},
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 20}, {50, 20}}},
      {"steady motion: (frames - 1) / 2 frames behind",
       5,
       {{true, 0, 0}, {true, 2, 0}, {true, 4, 0}, {true, 6, 0}, {true, 8, 0}, {true, 10, 0}},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 0}}},
      {"a frame without an estimate stays without one and is skipped",
       3,
       {{true, 10, 10}, {false, 0, 0}, {true, 20, 10}, {true, 30, 10}},
       {{10, 10}, {0, 0}, {15, 10}, {20, 10}}},
      {"as many missed frames as the window start afresh",
       2,
       {{true, 10, 10}, {false, 0, 0}, {false, 0, 0}, {true, 80, 60}},
       {{10, 10}, {0, 0}, {0, 0}, {80, 60}}},
  };
  for (const auto& c : cases) {
    PointSmoother smoother(c.frames);
    // The loop indexes both lists by the same `i`, so unequal lengths must stop the test here.
    ASSERT_EQ(c.in.size(), c.out.size()) << c.name;
    for (size_t i = 0; i < c.in.size(); ++i) {
      const VanishingPoint got = smoother.Next(c.in[i].found, {c.in[i].x, c.in[i].y});
      EXPECT_EQ(got.x, c.out[i].x) << c.name << ", frame " << i;
      EXPECT_EQ(got.y, c.out[i].y) << c.name << ", frame " << i;
    }
  }
}

TEST(PointSmootherTest, TheWindowIsKeptWithinItsRangeAndResetForgets) {
  EXPECT_EQ(PointSmoother(0).frames(), 1);
  EXPECT_EQ(PointSmoother(1000).frames(), kMaxSmoothFrames);
  PointSmoother smoother(3);
  smoother.Next(true, {100, 100});
  smoother.Next(true, {100, 100});
  smoother.Reset();
  // Had the two earlier points survived, the median of 100, 100 and 7 would be 100.
  EXPECT_EQ(smoother.Next(true, {7, 8}), (VanishingPoint{7, 8}));
}

}  // namespace
}  // namespace trellon
