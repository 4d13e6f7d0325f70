#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "cli/test_support.h"
#include "evaluation/csv.h"
#include "io/video_source.h"
#include "pipeline/vanishing_point_estimator.h"

namespace trellon::cli {
namespace {

using testing::DemoScene;
using testing::DemoSceneDir;
using testing::RunInProcess;
using testing::TempFolder;

constexpr int kFrames = 6;
const cv::Size kFrameSize(960, 540);

class VideoCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cv::VideoWriter writer(video_, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, kFrameSize);
    ASSERT_TRUE(writer.isOpened());
    for (int i = 0; i < kFrames; ++i) {
      const std::string name = DemoScene(1 + i % 3);
      cv::Mat frame;
      cv::resize(cv::imread(name), frame, kFrameSize);
      writer.write(frame);
    }
  }

  // frame,x,y rows as the command should print them: the decoded frames resized to 640 wide
  // with bilinear interpolation, through one estimator.
  std::vector<CsvRow> ExpectedRows() {
    VideoFileSource video;
    EXPECT_TRUE(video.Open(video_));
    VanishingPointEstimator estimator;
    std::vector<CsvRow> rows;
    cv::Mat frame, work;
    for (int i = 0; video.Read(&frame); ++i) {
      cv::resize(frame, work, cv::Size(640, 360), 0, 0, cv::INTER_LINEAR);
      estimator.Process(work);
      rows.push_back({std::to_string(i), std::to_string(estimator.vanishingPoint.x),
                      std::to_string(estimator.vanishingPoint.y)});
    }
    return rows;
  }

  static std::vector<CsvRow> RowsWithoutMilliseconds(const std::string& out) {
    std::vector<CsvRow> rows;
    std::string error;
    EXPECT_TRUE(ParseCsv(out, &rows, &error)) << error;
    for (CsvRow& row : rows) {
      EXPECT_EQ(row.size(), 4u);
      row.pop_back();
    }
    return rows;
  }

  TempFolder folder_;
  const std::string video_ = folder_ / "walk.avi";
};

TEST_F(VideoCommandTest, EstimatesEveryFrameResizedToWidth640) {
  const auto result = RunInProcess({"video", video_});
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_EQ(result.out.substr(0, result.out.find('\n')), "frame,x,y,ms");
  std::vector<CsvRow> rows = RowsWithoutMilliseconds(result.out);
  rows.erase(rows.begin());
  EXPECT_EQ(rows.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(rows, ExpectedRows());
}

TEST_F(VideoCommandTest, OutWritesTheResizedFramesWithAWhiteCircle) {
  const std::string marked = folder_ / "marked.avi";
  const auto result = RunInProcess({"video", "--out", marked, video_});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<CsvRow> rows = RowsWithoutMilliseconds(result.out);
  VideoFileSource video;
  ASSERT_TRUE(video.Open(marked));
  cv::Mat frame;
  int count = 0;
  for (; video.Read(&frame); ++count) {
    ASSERT_EQ(frame.size(), cv::Size(640, 360));
    const int x = std::stoi(rows[count + 1][1]);
    const int y = std::stoi(rows[count + 1][2]);
    if (x < 5 || y < 5 || x + 5 >= frame.cols || y + 5 >= frame.rows) continue;
    // On the ring (radius 4, thickness 3); allow for the codec's loss.
    cv::Mat gray;
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    EXPECT_GT(gray.at<uchar>(y, x + 4), 200) << "frame " << count;
    EXPECT_GT(gray.at<uchar>(y - 4, x), 200) << "frame " << count;
  }
  EXPECT_EQ(count, kFrames);
}

TEST_F(VideoCommandTest, ATruncatedFileGivesTheFramesReadSoFarAndSaysSo) {
  const std::string whole = testing::ReadFile(video_);
  const std::string cut = folder_ / "cut.avi";
  testing::WriteFile(cut, whole.substr(0, whole.size() / 2));
  const auto result = RunInProcess({"video", cut});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<CsvRow> rows = RowsWithoutMilliseconds(result.out);
  ASSERT_GE(rows.size(), 2u) << "at least one frame";
  EXPECT_LT(rows.size(), static_cast<size_t>(kFrames + 1));
  // The frames before the cut are whole; the last one may be half decoded.
  std::vector<CsvRow> expected = ExpectedRows();
  expected.resize(rows.size() - 2);
  EXPECT_EQ(std::vector<CsvRow>(rows.begin() + 1, rows.end() - 1), expected);
  EXPECT_NE(result.err.find("truncated"), std::string::npos) << result.err;
}

TEST_F(VideoCommandTest, AFrameThatDoesNotDecodeEndsTheVideoThereAndSaysWhy) {
  std::string bytes = testing::ReadFile(video_);
  // Frame 2's JPEG picture loses its start-of-image marker.
  size_t start = 0;
  for (int i = 0; i <= 2; ++i) start = bytes.find("\xFF\xD8\xFF", start + 1);
  ASSERT_NE(start, std::string::npos);
  bytes.replace(start, 2, std::string(2, '\0'));
  const std::string damaged = folder_ / "damaged.avi";
  testing::WriteFile(damaged, bytes);

  const auto result = RunInProcess({"video", damaged});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<CsvRow> rows = RowsWithoutMilliseconds(result.out);
  std::vector<CsvRow> expected = ExpectedRows();
  expected.resize(2);
  EXPECT_EQ(std::vector<CsvRow>(rows.begin() + 1, rows.end()), expected);
  EXPECT_NE(result.err.find(damaged + ": frame 2 does not decode as a JPEG picture"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("ended after 2 of 6 frames"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace trellon::cli
