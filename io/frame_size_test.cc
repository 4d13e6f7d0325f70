#include "io/frame_size.h"

#include <gtest/gtest.h>

#include <climits>

namespace trellon {
namespace {

TEST(FrameWorkingHeightTest, DividesInSinglePrecisionAndTruncates) {
  const struct {
    int width, height, workingHeight;
  } kCases[] = {
      {960, 540, 360},
      {320, 240, 480},
      {720, 480, 426},
      {640, 480, 480},
      // Single-precision s and division: exact arithmetic would give 240 and 479.
      {648, 243, 239},
      {644, 483, 480},
      // Flatter than 640:1 is outside the range: below 1.
      {1280, 1, 0},
      // A strip 1 pixel wide: 640 rows per pixel of height; a quotient past int's range saturates.
      {1, 3, 1920},
      {1, INT_MAX, INT_MAX},
      {0, 480, INT_MAX},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FrameWorkingHeight(c.width, c.height), c.workingHeight) << c.width << "x" << c.height;
  }
}

TEST(FrameWorkingHeightTest, WorkableSizesRunFromOneRowToTheBound) {
  const struct {
    int width, height;
    bool workable;
  } kCases[] = {
      {640, 1, true},      // working height 1
      {641, 1, false},     // 0 rows
      {1, 1, true},        // 640 x 640
      {1, 4, true},        // exactly the bound, 2560 rows
      {1, 5, false},       // 3200 rows
      {160, 640, true},    // 2560
      {160, 641, false},   // 2564
      {1080, 1920, true},  // portrait video: 1137 rows
      {1, 100000, false},  // would be 640 x 64000000
      {0, 480, false},     // no width
      {640, 0, false},     // no height
      {-640, 480, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsWorkableFrameSize(c.width, c.height), c.workable)
        << c.width << "x" << c.height << " (working height "
        << FrameWorkingHeight(c.width, c.height) << ")";
  }
  EXPECT_EQ(FrameWorkingHeight(1, 4), kMaxFrameWorkingHeight);
}

}  // namespace
}  // namespace trellon
