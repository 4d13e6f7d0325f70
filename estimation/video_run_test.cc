/*
 * Plays small Motion-JPEG files, made on the spot in a temporary folder, through VideoRun and
 * compares what each run leaves behind: frame numbers, counts, the reason it stopped and the
 * notes. WriteVideo makes a file, ReadBytes and WriteBytes let a test cut or damage its bytes, and
 * Play drives one run to its end. The first test varies how the input ends, the second makes the
 * --out file fail while the frames go on.
 */
#include "estimation/video_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "io/motion_jpeg_writer.h"
#include "testing/temp_folder.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

// A Motion-JPEG file of `size` frames from the demo scenes, written by the project's writer; a
// false in `kept` is a frame the writer dropped.
void WriteVideo(const std::string& path, cv::Size size, const std::vector<bool>& kept) {
  MotionJpegWriter writer;
  ASSERT_TRUE(writer.Open(path, size, 10));
  for (size_t i = 0; i < kept.size(); ++i) {
    cv::Mat frame;
    cv::resize(cv::imread(testing::ScenePicture(testing::kDemoScenes, i % 3).string()), frame,
               size);
    // A dropped frame still takes a number: {true, false, true} gives pictures at 0 and 2 and an
    // empty frame 1.
    ASSERT_TRUE(kept[i] ? writer.Write(frame) : writer.WriteDropped());
  }
  ASSERT_TRUE(writer.Finish()) << writer.Problem();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation keeps the tail of a longer earlier file out of the new one. The temporary stream
// closes at the end of the statement, so the bytes are written out before a reader opens the path.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Played {
  std::vector<int64_t> numbers;  // of the estimated frames
  VideoRunEnd end;
};

Played Play(const std::string& path, const std::string& out = "") {
  std::string problem;
  std::unique_ptr<VideoReader> reader = MakeVideoFileReader(&problem);
  // The file must be open before the run takes the reader, whose frame rate and announced count
  // VideoRun reads in its constructor.
  EXPECT_TRUE(reader->Open(path)) << reader->StopReason();
  VideoRun run(std::move(reader), nullptr, EstimationMethod::kSurface);
  // Set before the first Next, which writes each marked frame as soon as it is estimated.
  if (!out.empty()) run.WriteMarkedFramesTo(out);
  Played played;
  VideoRunFrame frame;
  while (run.Next(&frame)) {
    EXPECT_EQ(frame.workSize, cv::Size(640, 360));
    played.numbers.push_back(frame.number);
  }
  // Next returns at once on an ended run, so this extra call leaves the counts copied below as
  // they were.
  EXPECT_FALSE(run.Next(&frame)) << "an ended run stays ended";
  played.end = run.end();
  return played;
}

const cv::Size kSize(640, 360);

// Each way a video ends, as data and as the notes both faces say.
TEST(VideoRunTest, TheEndTellsTheCountsAndWhyTheRunStopped) {
  const testing::TempFolder folder;
  const std::string whole = (folder.path() / "whole.avi").string();
  WriteVideo(whole, kSize, {true, true, true});
  const std::string bytes = ReadBytes(whole);
  // Frame 1's JPEG picture loses its start-of-image marker.
  std::string damaged = bytes;
  // Each JPEG picture opens with these three bytes, so the search resumed one byte past the first
  // match finds the second frame's.
  const size_t second = damaged.find("\xFF\xD8\xFF", damaged.find("\xFF\xD8\xFF") + 1);
  ASSERT_NE(second, std::string::npos);
  // Two bytes replace two, so every later offset and size in the file still holds. The count form
  // is needed because a literal of zero bytes would end at its first one.
  damaged.replace(second, 2, std::string(2, '\0'));
  // The index after the frames repeats the tag "00dc" in its entries, so the search runs backwards
  // from "idx1" and lands on the last frame's own chunk. Cutting 1000 bytes after that point keeps
  // its 8-byte header and 992 bytes of data.
  const size_t lastFrame = bytes.rfind("00dc", bytes.rfind("idx1"));
  ASSERT_NE(lastFrame, std::string::npos);

  // The notes follow from the counts. With dropped frames, 2 estimated and 2 dropped account for
  // all 4, so nothing looks truncated; the cut file reaches 2 of 3 and does. The refused frame
  // leaves 0 estimated, which rules out the truncation note whatever the header announces.
  const struct Case {
    const char* name;
    std::string bytes;  // empty: the file is written with `kept`
    std::vector<bool> kept;
    cv::Size size;
    std::vector<int64_t> numbers;
    int64_t read, dropped;
    VideoStop stop;
    std::string detail;
    std::vector<std::string> notes;
  } kCases[] = {
      {"whole", bytes, {}, kSize, {0, 1, 2}, 3, 0, VideoStop::kEnd, "", {}},
      {"dropped frames",
       "",
       {true, false, true, false},
       kSize,
       {0, 2},
       2,
       2,
       VideoStop::kEnd,
       "",
       {"V: 2 dropped frames (empty in the file) were skipped; every frame keeps its number in the "
        "file"}},
      {"cut inside its last frame",
       bytes.substr(0, lastFrame + 1000),
       {},
       kSize,
       {0, 1},
       2,
       0,
       VideoStop::kUnreadableFrame,
       "frame 2 is cut short by the end of the file",
       {"V: frame 2 is cut short by the end of the file",
        "V ended after 2 of 3 frames; the file looks truncated"}},
      {"a damaged frame",
       damaged,
       {},
       kSize,
       {0},
       1,
       0,
       VideoStop::kUnreadableFrame,
       "frame 1 does not decode as a JPEG picture",
       {"V: frame 1 does not decode as a JPEG picture",
        "V ended after 1 of 3 frames; the file looks truncated"}},
      {"a frame the frame run refuses",
       "",
       {true, true},
       cv::Size(5000, 1),
       {},
       1,
       0,
       VideoStop::kRefusedFrame,
       "a 5000x1 frame is too flat to resize to a width of 640",
       {"a 5000x1 frame is too flat to resize to a width of 640"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder.path() / "case.avi").string();
    if (c.bytes.empty()) {
      WriteVideo(path, c.size, c.kept);
    } else {
      WriteBytes(path, c.bytes);
    }
    const Played played = Play(path);
    EXPECT_EQ(played.numbers, c.numbers);
    const VideoRunEnd& end = played.end;
    EXPECT_EQ(end.framesRead, c.read);
    // The cases list no estimated count of their own, as each estimated frame adds one number.
    EXPECT_EQ(end.framesEstimated, static_cast<int64_t>(c.numbers.size()));
    EXPECT_EQ(end.framesDropped, c.dropped);
    EXPECT_EQ(end.stop, c.stop);
    EXPECT_EQ(end.stopDetail, c.detail);
    EXPECT_EQ(end.outProblem, "");
    EXPECT_EQ(VideoEndNotes(end, "V"), c.notes);
  }
}

// A file that cannot be made at the start, or whose writing fails at the end: the cause is kept,
// nothing is left under the name, and every frame is still estimated.
TEST(VideoRunTest, AnOutFileThatCannotBeWrittenIsNamedAndTheFramesStillRun) {
  const testing::TempFolder folder;
  const std::string video = (folder.path() / "walk.avi").string();
  WriteVideo(video, kSize, {true, false, true});
  // The first path fails because its folder does not exist. The second is Linux's device that
  // answers writes with a full-disk error, so no disk has to be filled.
  const struct {
    std::string out;
    std::string problem;
  } kCases[] = {
      {(folder.path() / "missing" / "marked.avi").string(), "No such file or directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.out);
    const Played played = Play(video, c.out);
    EXPECT_EQ(played.numbers, (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(played.end.stop, VideoStop::kEnd);
    // Only part of the text is matched, leaving room for other words around the system's cause.
    EXPECT_NE(played.end.outProblem.find(c.problem), std::string::npos) << played.end.outProblem;
  }
  // The writer must not create the missing folder on its way to failing.
  EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}

}  // namespace
}  // namespace trellon
