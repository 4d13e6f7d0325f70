#include "io/bitmap_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <utility>
#include <vector>

#include "testing/small_mount.h"
#include "testing/temp_folder.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

cv::Mat Noise(int width, int height, int type, int seed) {
  cv::Mat image(height, width, type);
  cv::theRNG().state = seed;
  cv::randu(image, 0, 256);
  return image;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The files are byte for byte what cv::imwrite makes of the same images (gray, colour, a view into
// a larger image, odd widths that need row padding), in folders the writer makes itself.
TEST(BitmapWriterTest, WritesWhatImwriteWritesIntoFoldersItMakes) {
  TempFolder folder;
  const cv::Mat wide = Noise(64, 48, CV_8UC3, 7);
  const std::vector<cv::Mat> images = {Noise(64, 48, CV_8UC1, 1), Noise(63, 47, CV_8UC3, 2),
                                       Noise(1, 1, CV_8UC1, 3), wide(cv::Rect(5, 3, 21, 17))};
  BitmapWriter writer;
  for (size_t i = 0; i < images.size(); ++i) {
    writer.Write(folder / ("made/" + std::to_string(i) + ".bmp"), images[i]);
  }
  writer.Flush();
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string reference = folder / ("reference-" + std::to_string(i) + ".bmp");
    ASSERT_TRUE(cv::imwrite(reference, images[i]));
    EXPECT_EQ(Bytes(folder / ("made/" + std::to_string(i) + ".bmp")), Bytes(reference)) << i;
  }
}

// Many versions of the same names in a row, from one buffer the caller reuses: after Flush each
// file is the last version, whole, and no temporary file is left beside it.
TEST(BitmapWriterTest, TheLatestVersionOfEachNameWins) {
  TempFolder folder;
  BitmapWriter writer;
  cv::Mat buffer(240, 320, CV_8UC3);
  for (int version = 0; version < 50; ++version) {
    for (int name = 0; name < 2; ++name) {
      Noise(320, 240, CV_8UC3, 100 * name + version).copyTo(buffer);
      writer.Write(folder / ("n" + std::to_string(name) + ".bmp"), buffer);
    }
  }
  buffer.setTo(cv::Scalar::all(0));  // the writer keeps copies of its own
  writer.Flush();
  for (int name = 0; name < 2; ++name) {
    const cv::Mat read =
        cv::imread(folder / ("n" + std::to_string(name) + ".bmp"), cv::IMREAD_COLOR);
    ASSERT_FALSE(read.empty()) << name;
    EXPECT_EQ(cv::norm(read, Noise(320, 240, CV_8UC3, 100 * name + 49), cv::NORM_INF), 0) << name;
  }
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"n0.bmp", "n1.bmp"}));
}

// More distinct bitmaps than may wait at once, and one larger than that alone: Write holds the
// producer back instead of failing or blocking for good, and destruction writes everything still
// waiting.
TEST(BitmapWriterTest, DestructionWritesEverythingStillWaiting) {
  TempFolder folder;
  const cv::Size size(640, 480);
  const int count = static_cast<int>(2 * BitmapWriter::kMaxWaitingBytes / size.area()) + 2;
  const cv::Mat huge = Noise(4000, 1500, CV_8UC3, 0);
  ASSERT_GT(huge.total() * huge.elemSize(), BitmapWriter::kMaxWaitingBytes);
  {
    BitmapWriter writer;
    writer.Write(folder / "huge.bmp", huge);
    for (int i = 0; i < count; ++i) {
      writer.Write(folder / (std::to_string(i) + ".bmp"),
                   Noise(size.width, size.height, CV_8UC1, i));
    }
  }
  EXPECT_EQ(cv::norm(cv::imread(folder / "huge.bmp", cv::IMREAD_COLOR), huge, cv::NORM_INF), 0);
  for (int i = 0; i < count; ++i) {
    const cv::Mat read = cv::imread(folder / (std::to_string(i) + ".bmp"), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(read.empty()) << i;
    EXPECT_EQ(cv::norm(read, Noise(size.width, size.height, CV_8UC1, i), cv::NORM_INF), 0) << i;
  }
}

// What the writers were told of their failures, path and cause.
struct FailureList {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> failures;
  BitmapWriter::FailureReport Report() {
    return [this](const std::string& path, const std::string& cause) {
      std::lock_guard<std::mutex> lock(mutex);
      failures.emplace_back(path, cause);
    };
  }
};

// Best effort: a folder under a file and a name without an encoder are passed over, each reported
// with its cause, an empty image is ignored, and the writer still writes what it can afterwards.
TEST(BitmapWriterTest, WhatCannotBeWrittenIsReportedAndPassedOver) {
  TempFolder folder;
  std::ofstream(folder / "file") << "x";
  FailureList told;
  BitmapWriter writer(told.Report());
  writer.Write(folder / "file/under.bmp", Noise(8, 8, CV_8UC1, 1));
  writer.Write(folder / "no-encoder.unknown", Noise(8, 8, CV_8UC1, 1));
  writer.Write(folder / "empty.bmp", cv::Mat());
  writer.Write(folder / "fine.bmp", Noise(8, 8, CV_8UC1, 1));
  writer.Flush();
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"file", "fine.bmp"}));
  ASSERT_EQ(told.failures.size(), 2u);
  EXPECT_EQ(told.failures[0],
            std::make_pair(folder / "file/under.bmp", std::string("Not a directory")));
  EXPECT_EQ(told.failures[1].first, folder / "no-encoder.unknown");
}

// A disk that fills up, or turns read-only, in the middle of a run: the first bitmap that fails is
// named once with the cause however many follow it, even by two writers sharing the report; a
// bitmap that could not be replaced is not left as the earlier picture's where it can be removed;
// and bitmaps elsewhere are still written.
TEST(BitmapWriterTest, AFullOrReadOnlyDiskIsNamedOnceAndLeavesNoEarlierBitmap) {
  struct Case {
    const char* name;
    bool readOnly;
    const char* cause;
    bool earlierBitmapRemains;  // a read-only folder cannot lose it either
  };
  for (const Case& c : {Case{"full", false, "No space left on device", false},
                        Case{"read-only", true, "Read-only file system", true}}) {
    SCOPED_TRACE(c.name);
    testing::SmallMount disk(200);
    TRELLON_REQUIRE_MOUNT(disk);
    TempFolder elsewhere;
    std::vector<std::string> lines;
    const BitmapWriter::FailureReport report =
        ReportFirstFailureOfEachCause([&](const std::string& line) { lines.push_back(line); });
    BitmapWriter writer(report);
    BitmapWriter second(report);
    writer.Write(disk / "kept.bmp", Noise(8, 8, CV_8UC1, 1));
    writer.Flush();
    ASSERT_TRUE(fs::exists(disk / "kept.bmp"));
    if (c.readOnly) {
      ASSERT_TRUE(disk.MakeReadOnly());
    } else {
      disk.Fill();
    }
    for (int picture = 0; picture < 3; ++picture) {
      writer.Write(disk / "kept.bmp", Noise(64, 64, CV_8UC3, picture));
      writer.Write(disk / "sub/other.bmp", Noise(64, 64, CV_8UC3, picture));
      writer.Write(elsewhere / "fine.bmp", Noise(8, 8, CV_8UC1, picture));
    }
    // The second writer's failures come after the first's, so which is named is not left to the
    // two threads' timing.
    writer.Flush();
    for (int picture = 0; picture < 3; ++picture) {
      second.Write(disk / "second.bmp", Noise(64, 64, CV_8UC3, picture));
    }
    second.Flush();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "cannot write the inspection bitmap " + (disk / "kept.bmp") + ": " +
                            c.cause +
                            "; the run goes on, and further bitmaps failing so are not named");
    EXPECT_EQ(fs::exists(disk / "kept.bmp"), c.earlierBitmapRemains);
    EXPECT_FALSE(fs::exists(disk / "second.bmp"));
    EXPECT_TRUE(fs::exists(elsewhere / "fine.bmp"));
  }
}

// A writer that never wrote starts no thread and has nothing to flush.
TEST(BitmapWriterTest, FlushWithoutWritesReturns) {
  BitmapWriter writer;
  writer.Flush();
}

}  // namespace
}  // namespace trellon
