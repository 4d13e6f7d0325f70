#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "cli/test_support.h"
#include "estimation/estimate_summary.h"
#include "evaluation/csv.h"
#include "io/video_source.h"
#include "pipeline/vanishing_point_estimator.h"
#include "testing/handmade_avi.h"

namespace trellon::cli {
namespace {

using testing::DemoScene;
using testing::DemoSceneDir;
using testing::RunInProcess;
using testing::TempFolder;

constexpr int kFrames = 6;
// At a width of 640 the height becomes 540 * 640 / 960 = 360, the size the tests below expect.
const cv::Size kFrameSize(960, 540);

class VideoCommandTest : public ::testing::Test {
 protected:
  // A failed assertion here is fatal, so GoogleTest does not go on to the test's body.
  void SetUp() override {
    cv::VideoWriter writer(video_, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, kFrameSize);
    ASSERT_TRUE(writer.isOpened());
    for (int i = 0; i < kFrames; ++i) {
      // Gives the scenes 1, 2, 3, 1, 2, 3, so neighbouring frames come from different pictures.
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
    // One estimator serves all frames, as in the command, so anything it carried from frame to
    // frame would act on both sides.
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

  // The last cell goes from the header row too, which stays in place as row 0. Callers must skip
  // it themselves.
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

  // Declared before video_, whose initializer uses it: members are initialized in the order of
  // declaration.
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

// x,y become the running median of the raw points, which follow in raw_x,raw_y; the file after a
// bare --smooth stays the file.
TEST_F(VideoCommandTest, SmoothGivesTheRunningMedianBesideTheFramesOwnPoint) {
  const std::vector<CsvRow> expected = ExpectedRows();
  for (const std::string& smooth : {std::string("--smooth"), std::string("--smooth=3")}) {
    SCOPED_TRACE(smooth);
    const int frames = smooth == "--smooth" ? 5 : 3;
    const auto result = RunInProcess({"video", smooth, video_});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<CsvRow> rows;
    std::string error;
    ASSERT_TRUE(ParseCsv(result.out, &rows, &error)) << error;
    ASSERT_EQ(rows.size(), static_cast<size_t>(kFrames) + 1);
    EXPECT_EQ(rows[0], (CsvRow{"frame", "x", "y", "ms", "raw_x", "raw_y"}));
    for (int i = 0; i < kFrames; ++i) {
      const CsvRow& row = rows[i + 1];
      ASSERT_EQ(row.size(), 6u);
      EXPECT_EQ(CsvRow({row[0], row[4], row[5]}), expected[i]) << "the raw point is the frame's";
      std::vector<int> xs, ys;
      for (int k = std::max(0, i - frames + 1); k <= i; ++k) {
        xs.push_back(std::stoi(expected[k][1]));
        ys.push_back(std::stoi(expected[k][2]));
      }
      // The demo scenes all have an estimate; an odd count has one middle value.
      if (xs.size() % 2 == 1) {
        std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
        std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
        EXPECT_EQ(row[1], std::to_string(xs[xs.size() / 2])) << "frame " << i;
        EXPECT_EQ(row[2], std::to_string(ys[ys.size() / 2])) << "frame " << i;
      }
    }
  }
  for (const char* bad : {"--smooth=0", "--smooth=100", "--smooth=five"}) {
    const auto refused = RunInProcess({"video", bad, video_});
    EXPECT_EQ(refused.status, 1) << bad;
    EXPECT_NE(refused.err.find("--smooth wants a whole number of frames from 1 to 99"),
              std::string::npos)
        << bad << ": " << refused.err;
  }
}

// --timings adds the method's stages after every other column (after raw_x,raw_y with --smooth),
// and leaves the rest of each row as it is without it.
TEST_F(VideoCommandTest, TimingsAddTheMethodsStagesAfterTheOtherColumns) {
  struct Case {
    std::vector<std::string> options;
    EstimationMethod method;
    CsvRow columns;  // before the stages
  };
  const std::vector<Case> cases = {
      {{}, EstimationMethod::kEdges, {"frame", "x", "y", "ms"}},
      {{"--method", "fused", "--smooth=3"},
       EstimationMethod::kFused,
       {"frame", "x", "y", "ms", "raw_x", "raw_y"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"video"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(video_);
    const auto plain = RunInProcess(args);
    args.insert(args.begin() + 1, "--timings");
    const auto timed = RunInProcess(args);
    SCOPED_TRACE(MethodName(c.method));
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(timed.status, 0) << timed.err;
    std::vector<CsvRow> plainRows, timedRows;
    std::string error;
    ASSERT_TRUE(ParseCsv(plain.out, &plainRows, &error)) << error;
    ASSERT_TRUE(ParseCsv(timed.out, &timedRows, &error)) << error;
    ASSERT_EQ(plainRows.size(), static_cast<size_t>(kFrames) + 1);
    ASSERT_EQ(timedRows.size(), plainRows.size());

    EXPECT_EQ(plainRows[0], c.columns) << "the output without --timings is unchanged";
    CsvRow header = c.columns;
    for (const StageTime& stage : MethodStages(c.method)) {
      header.push_back(std::string(stage.name) + "_ms");
    }
    EXPECT_EQ(timedRows[0], header);
    const size_t msColumn = 3;
    for (int i = 1; i <= kFrames; ++i) {
      CsvRow row = timedRows[i];
      ASSERT_EQ(row.size(), header.size()) << "frame " << i - 1;
      double callerStages = 0;
      for (size_t k = c.columns.size(); k < row.size(); ++k) {
        const double ms = std::stod(row[k]);
        EXPECT_GE(ms, 0) << header[k];
        if (!MethodStages(c.method)[k - c.columns.size()].beside) callerStages += ms;
      }
      // Each printed time rounds by up to half a hundredth.
      EXPECT_LE(callerStages, std::stod(row[msColumn]) + 0.005 * header.size());
      row.resize(c.columns.size());
      CsvRow plainRow = plainRows[i];
      row[msColumn] = plainRow[msColumn] = "";
      EXPECT_EQ(row, plainRow) << "frame " << i - 1;
    }
  }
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
    // Row 0 is the header, so the row of frame `count` is at count + 1.
    const int x = std::stoi(rows[count + 1][1]);
    const int y = std::stoi(rows[count + 1][2]);
    // A ring this near the border could be partly cut off, so its pixels are not checked. The
    // loop's step still runs, so the frame is counted.
    if (x < 5 || y < 5 || x + 5 >= frame.cols || y + 5 >= frame.rows) continue;
    // On the ring (radius 4, thickness 3); allow for the codec's loss.
    cv::Mat gray;
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    EXPECT_GT(gray.at<uchar>(y, x + 4), 200) << "frame " << count;
    EXPECT_GT(gray.at<uchar>(y - 4, x), 200) << "frame " << count;
  }
  EXPECT_EQ(count, kFrames);
}

// A file cut inside a frame, or with one damaged byte in its frame index: the rows are the whole
// file's rows, frame for frame, up to the last whole frame, and the count in the message is of
// whole frames.
TEST_F(VideoCommandTest, ACutOrDamagedFileGivesTheWholeFilesRowsForItsWholeFrames) {
  const std::string whole = testing::ReadFile(video_);
  // The last frame's chunk, and the index's first entry (name, flags, offset, size).
  const size_t lastFrame = whole.rfind("00dc", whole.rfind("idx1"));
  // Past the four letters "idx1" and the chunk's four-byte size lies the first index entry. The
  // index repeats the name "00dc" for its entries, which is why the search for the last frame's
  // own chunk runs backwards from "idx1".
  const size_t index = whole.rfind("idx1") + 8;
  ASSERT_NE(lastFrame, std::string::npos);
  std::string flipped = whole;
  // Name and flags take four bytes each, so byte 8 of the entry is the lowest byte of its
  // little-endian offset; the flipped bit moves that offset by 64.
  flipped[index + 8] = static_cast<char>(flipped[index + 8] ^ 0x40);
  // A `rows` of 0 leaves the exact count unchecked: how many whole frames fit in half the file
  // depends on their encoded sizes. That case's message leaves out the number for the same reason.
  const struct {
    const char* name;
    std::string bytes;
    size_t rows;
    std::string message;  // "" for none
  } kCases[] = {
      {"cut inside its last frame", whole.substr(0, lastFrame + 1000), kFrames - 1,
       "ended after 5 of 6 frames; the file looks truncated"},
      {"cut in half", whole.substr(0, whole.size() / 2), 0,
       "of 6 frames; the file looks truncated"},
      {"one flipped byte in the index", flipped, kFrames, ""},
  };
  const std::vector<CsvRow> expected = ExpectedRows();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ / "damaged.avi";
    testing::WriteFile(path, c.bytes);
    const auto result = RunInProcess({"video", path});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<CsvRow> rows = RowsWithoutMilliseconds(result.out);
    ASSERT_GE(rows.size(), 2u) << "at least one frame";
    if (c.rows > 0) {
      EXPECT_EQ(rows.size(), c.rows + 1);
    }
    // Compares with as many expected rows as were printed: after the cut in the last frame, 6 rows
    // with the header, hence the first 5 expected ones.
    EXPECT_EQ(std::vector<CsvRow>(rows.begin() + 1, rows.end()),
              std::vector<CsvRow>(expected.begin(), expected.begin() + (rows.size() - 1)));
    if (c.message.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
  }
}

TEST_F(VideoCommandTest, AFrameThatDoesNotDecodeEndsTheVideoThereAndSaysWhy) {
  std::string bytes = testing::ReadFile(video_);
  // Frame 2's JPEG picture loses its start-of-image marker.
  size_t start = 0;
  // Each search starts one byte after the previous hit, so the passes 0, 1 and 2 land on the
  // pictures of frames 0, 1 and 2.
  for (int i = 0; i <= 2; ++i) start = bytes.find("\xFF\xD8\xFF", start + 1);
  ASSERT_NE(start, std::string::npos);
  // Two bytes replace two bytes, so the chunk sizes and index offsets still hold and the picture
  // data alone is damaged.
  bytes.replace(start, 2, std::string(2, '\0'));
  const std::string damaged = folder_ / "damaged.avi";
  testing::WriteFile(damaged, bytes);

  const auto result = RunInProcess({"video", damaged});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<CsvRow> rows = RowsWithoutMilliseconds(result.out);
  std::vector<CsvRow> expected = ExpectedRows();
  // Frames 0 and 1 come before the damaged one.
  expected.resize(2);
  EXPECT_EQ(std::vector<CsvRow>(rows.begin() + 1, rows.end()), expected);
  EXPECT_NE(result.err.find(damaged + ": frame 2 does not decode as a JPEG picture"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("ended after 2 of 6 frames"), std::string::npos) << result.err;
}

// Frames the writer dropped, named by the index or not: the rows are the frames' rows in a file
// without the dropped ones, each numbered as in the file; the end says how many were dropped, and
// the header's count, which holds them, does not make the file look truncated. The --out file
// drops them as well. A file of dropped frames alone holds no frame.
TEST_F(VideoCommandTest, DroppedFramesAreSkippedAndTheRowsKeepTheFilesNumbers) {
  std::vector<std::string> packets;
  for (int i = 0; i < 4; ++i) {
    cv::Mat frame;
    cv::resize(cv::imread(DemoScene(1 + i % 3)), frame, kFrameSize);
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", frame, jpeg));
    packets.emplace_back(jpeg.begin(), jpeg.end());
  }
  const std::string whole = folder_ / "whole.avi";
  testing::WriteFile(
      whole, trellon::testing::HandmadeAvi(packets, kFrameSize.width, kFrameSize.height, true));
  const auto clean = RunInProcess({"video", whole});
  ASSERT_EQ(clean.status, 0) << clean.err;
  std::vector<CsvRow> expected = RowsWithoutMilliseconds(clean.out);
  ASSERT_EQ(expected.size(), 5u);
  // The file's frames 1 and 4 are dropped: the four pictures are its frames 0, 2, 3 and 5.
  const std::vector<std::string> withDropped = {packets[0], "", packets[1],
                                                packets[2], "", packets[3]};
  const char* kNumbers[] = {"0", "2", "3", "5"};
  for (int i = 0; i < 4; ++i) expected[i + 1][0] = kNumbers[i];

  for (const bool withIndex : {true, false}) {
    SCOPED_TRACE(withIndex ? "indexed" : "without an index");
    const std::string path = folder_ / "dropped.avi";
    testing::WriteFile(path, trellon::testing::HandmadeAvi(withDropped, kFrameSize.width,
                                                           kFrameSize.height, withIndex));
    const std::string marked = folder_ / "marked.avi";
    const auto result = RunInProcess({"video", "--out", marked, path});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(RowsWithoutMilliseconds(result.out), expected);
    EXPECT_EQ(result.err, "trellon-cli video: " + path +
                              ": 2 dropped frames (empty in the file) were skipped; every frame "
                              "keeps its number in the file\n");
    // The --out file drops them too: its frames keep the file's numbers and times.
    VideoFileSource out;
    ASSERT_TRUE(out.Open(marked));
    std::vector<int64_t> numbers;
    for (cv::Mat frame; out.Read(&frame);) numbers.push_back(out.FrameNumber());
    EXPECT_EQ(numbers, (std::vector<int64_t>{0, 2, 3, 5}));
    EXPECT_EQ(out.StopReason(), "");
  }

  // Every frame dropped: no frame, said so, after the count.
  const std::string empty = folder_ / "empty.avi";
  testing::WriteFile(empty, trellon::testing::HandmadeAvi({"", "", ""}, kFrameSize.width,
                                                          kFrameSize.height, true));
  const auto none = RunInProcess({"video", empty});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err,
            "trellon-cli video: " + empty +
                ": 3 dropped frames (empty in the file) were skipped; every frame keeps "
                "its number in the file\ntrellon-cli video: no frame could be read from " +
                empty + "\n");
}

}  // namespace
}  // namespace trellon::cli
