#include "estimation/line_crossing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace trellon {
namespace {

constexpr double kDiagonal = 400;  // a 320x240 picture: reach 4 pixels, most move 8

// A line from `from` to `to` (picture pixels) as the edge method records it, in its own frame.
LineRecord Line(cv::Point2f from, cv::Point2f to, bool valid = true) {
  LineRecord line;
  MakeLineRecord(&line, 0, from.x + kLineRecordFrame.x, from.y + kLineRecordFrame.y,
                 to.x + kLineRecordFrame.x, to.y + kLineRecordFrame.y);
  line.valid = valid ? 1 : 0;
  return line;
}

// Lines from feet along the bottom of the picture toward `meet`, stopping 40 pixels short of it.
std::vector<LineRecord> LinesToward(cv::Point2f meet, std::initializer_list<float> feet) {
  std::vector<LineRecord> lines;
  for (const float x : feet) {
    const cv::Point2f foot(x, 235);
    const cv::Point2f way = (meet - foot) / static_cast<float>(cv::norm(meet - foot));
    lines.push_back(Line(foot, meet - 40.0f * way));
  }
  return lines;
}

TEST(LineCrossingTest, MovesToWhereTheLinesAimingAtTheStartMeet) {
  const cv::Point2f meet(160.3f, 100.7f);
  std::vector<LineRecord> lines = LinesToward(meet, {10, 90, 230, 310});
  // A kerb aiming 30 pixels off and a line that did not vote, both ignored.
  lines.push_back(Line({300, 230}, {250, 140}));
  lines.push_back(Line({20, 200}, {155, 101}, false));
  const cv::Point2f start(162, 102);
  std::vector<cv::Vec4f> met;
  const cv::Point2f crossing = LineCrossingNear(start, lines, kLineRecordFrame, kDiagonal, &met);
  // The start's pull keeps a little of the start: a tenth of the lines' weight against them.
  EXPECT_LT(cv::norm(crossing - meet), 0.35) << crossing;
  // The four that met, in picture pixels.
  ASSERT_EQ(met.size(), 4u);
  EXPECT_NEAR(met[0][0], 10, 1e-4);
  EXPECT_NEAR(met[0][1], 235, 1e-4);
  // Far from the start, the same lines give the start back: they aim elsewhere.
  const cv::Point2f far(175, 100);
  EXPECT_EQ(LineCrossingNear(far, lines, kLineRecordFrame, kDiagonal, &met), far);
  EXPECT_TRUE(met.empty());
}

TEST(LineCrossingTest, KeepsTheStartWithoutACrossingToTrust) {
  const cv::Point2f start(160, 100);
  const struct Case {
    const char* name;
    std::vector<LineRecord> lines;
  } cases[] = {
      {"no lines", {}},
      {"one line", LinesToward(start, {60})},
      {"lines above the start", {Line({100, 20}, {150, 90}), Line({220, 20}, {170, 90})}},
      {"parallel lines", {Line({100, 235}, {155.6f, 110}), Line({102, 235}, {157.6f, 110})}},
      // Both pass within the reach of the start, 13 degrees off the vertical, and meet 17.5
      // pixels below it: held by the start's pull the crossing still lies 8.75 pixels off.
      {"a crossing too far",
       {Line({133.1f, 235}, {157.6f, 128}), Line({186.9f, 235}, {162.4f, 128})}},
  };
  for (const Case& c : cases) {
    std::vector<cv::Vec4f> met(1);
    EXPECT_EQ(LineCrossingNear(start, c.lines, kLineRecordFrame, kDiagonal, &met), start) << c.name;
    EXPECT_TRUE(met.empty()) << c.name;
  }
}

}  // namespace
}  // namespace trellon
