/*
 * Runs PrepareFrame over a table of sizes and formats, each filled with random pixels. A row's
 * working height picks the branch: 0 expects a refusal with a telling reason, anything else
 * expects the same pixels as a conversion and resize done separately here.
 */
#include "io/frame_preparation.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>

#include "io/frame_size.h"

namespace trellon {
namespace {

TEST(PrepareFrameTest, ResizesEveryUsableFrameAndRefusesTheRest) {
  // 160x640 has s = 0.25 and gives 640 / 0.25 = 2560, the largest height accepted; 159x640 gives
  // 2576 and is refused.
  const struct {
    int width, height, type;
    int workingHeight;  // 0: refused
    const char* reason;
  } kCases[] = {
      {960, 540, CV_8UC3, 360, ""},
      {320, 240, CV_8UC1, 480, ""},
      {320, 240, CV_8UC4, 480, ""},
      {1, 1, CV_8UC3, 640, ""},
      {160, 640, CV_8UC3, kMaxFrameWorkingHeight, ""},
      {1, 5, CV_8UC3, 0, "too narrow"},
      {159, 640, CV_8UC3, 0, "too narrow"},
      {1280, 1, CV_8UC3, 0, "too flat"},
      {320, 240, CV_16UC3, 0, "not 8-bit"},
      {320, 240, CV_8UC2, 0, "not 8-bit"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " type " +
                 std::to_string(c.type));
    // cv::Mat takes rows before columns, so height comes first.
    cv::Mat frame(c.height, c.width, c.type);
    cv::randu(frame, 0, 255);
    cv::Mat source, work;
    std::string reason;
    const bool ok = PrepareFrame(frame, &source, &work, &reason);
    if (c.workingHeight == 0) {
      EXPECT_FALSE(ok);
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
      EXPECT_NE(reason.find(std::to_string(c.width) + "x" + std::to_string(c.height)),
                std::string::npos)
          << reason;
      // The image started empty, so this shows that a refusal allocates nothing.
      EXPECT_TRUE(work.empty()) << "nothing to estimate";
      continue;
    }
    ASSERT_TRUE(ok) << reason;
    // The same pixels as converting to 3-channel colour and resizing bilinear by hand.
    cv::Mat colour = frame, expected;
    if (frame.channels() == 1) cv::cvtColor(frame, colour, cv::COLOR_GRAY2BGR);
    if (frame.channels() == 4) cv::cvtColor(frame, colour, cv::COLOR_BGRA2BGR);
    cv::resize(colour, expected, cv::Size(640, c.workingHeight), 0, 0, cv::INTER_LINEAR);
    // Type and size are asserted first because cv::norm throws on images that differ in either.
    ASSERT_EQ(work.type(), CV_8UC3);
    ASSERT_EQ(work.size(), expected.size());
    EXPECT_EQ(cv::norm(work, expected, cv::NORM_INF), 0);
  }
}

}  // namespace
}  // namespace trellon
