#include "io/motion_jpeg_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <thread>

#include "io/video_source.h"
#include "testing/small_mount.h"
#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

cv::Mat Frame(int i) {
  cv::Mat frame(120, 160, CV_8UC3, cv::Scalar(40, 90, 140));
  cv::circle(frame, cv::Point(20 + 10 * i, 60), 12, cv::Scalar(250, 250, 250), cv::FILLED);
  return frame;
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whoever reads the file, FFmpeg or the program's own reader, finds every frame, the size and the
// rate; nothing but the file is left in the folder.
TEST(MotionJpegWriterTest, WritesAnAviEveryReaderPlaysWhole) {
  testing::TempFolder folder;
  const std::string path = folder / "clip.avi";
  MotionJpegWriter writer;
  ASSERT_TRUE(writer.Open(path, cv::Size(160, 120), 12.5));
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(writer.Write(Frame(i))) << writer.Problem();
  ASSERT_TRUE(writer.Finish()) << writer.Problem();
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);

  cv::VideoCapture capture(path, cv::CAP_FFMPEG);
  ASSERT_TRUE(capture.isOpened());
  EXPECT_EQ(capture.get(cv::CAP_PROP_FRAME_COUNT), 7);
  EXPECT_EQ(capture.get(cv::CAP_PROP_FPS), 12.5);
  VideoFileSource source;
  ASSERT_TRUE(source.Open(path));
  EXPECT_EQ(source.AnnouncedFrames(), 7);
  cv::Mat frame, decoded;
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(capture.read(decoded)) << i;
    ASSERT_TRUE(source.Read(&frame)) << i;
    EXPECT_LT(cv::norm(frame, Frame(i), cv::NORM_L1) / (3.0 * frame.total()), 2.0) << i;
    EXPECT_LT(cv::norm(decoded, Frame(i), cv::NORM_L1) / (3.0 * frame.total()), 2.0) << i;
  }
  EXPECT_FALSE(source.Read(&frame));
  EXPECT_EQ(source.StopReason(), "");
}

// A disk that fills up while the video is written: the failure names its cause, the video that
// was there before is left byte for byte, and no partial file stays beside it.
TEST(MotionJpegWriterTest, AFullDiskLeavesThePreviousVideoAndNoPartialFile) {
  trellon::testing::SmallMount disk(200);
  TRELLON_REQUIRE_MOUNT(disk);
  const std::string path = disk / "clip.avi";
  {
    MotionJpegWriter first;
    ASSERT_TRUE(first.Open(path, cv::Size(160, 120), 25));
    ASSERT_TRUE(first.Write(Frame(0)));
    ASSERT_TRUE(first.Finish()) << first.Problem();
  }
  const std::string before = Bytes(path);
  MotionJpegWriter writer;
  bool ok = writer.Open(path, cv::Size(160, 120), 25);
  cv::Mat noise(120, 160, CV_8UC3);  // noise does not compress: the disk fills within frames
  for (int i = 0; ok && i < 1000; ++i) {
    cv::randu(noise, 0, 256);
    ok = writer.Write(noise);
  }
  if (ok) ok = writer.Finish();
  ASSERT_FALSE(ok);
  EXPECT_EQ(writer.Problem(), "No space left on device");
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_FALSE(writer.Write(Frame(1))) << "nothing after a failure";
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.path()), fs::directory_iterator()), 1);
}

void WriteClip(const std::string& path, MotionJpegWriter* writer) {
  ASSERT_TRUE(writer->Open(path, cv::Size(160, 120), 25)) << writer->Problem();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(writer->Write(Frame(i))) << writer->Problem();
  ASSERT_TRUE(writer->Finish()) << writer->Problem();
}

// A link is followed and stays a link; /dev/null takes the video and stays the device; a named
// pipe gets the very bytes a regular file would hold, header counts included. Nothing else is
// left in the folder.
TEST(MotionJpegWriterTest, ALinkADeviceAndAPipeGetTheWholeVideo) {
  testing::TempFolder folder;
  MotionJpegWriter writer;
  WriteClip(folder / "plain.avi", &writer);
  const std::string plain = Bytes(folder / "plain.avi");

  fs::create_symlink("plain.avi", folder / "link.avi");
  WriteClip(folder / "link.avi", &writer);
  EXPECT_TRUE(fs::is_symlink(folder / "link.avi"));
  EXPECT_EQ(Bytes(folder / "plain.avi"), plain);

  WriteClip("/dev/null", &writer);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  const std::string pipe = folder / "pipe.avi";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = Bytes(pipe); });
  WriteClip(pipe, &writer);
  reader.join();
  EXPECT_EQ(received, plain);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace trellon
