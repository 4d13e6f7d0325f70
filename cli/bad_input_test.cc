// The command line against bad input: pictures cut off, mislabelled, tiny, huge or of other channel
// counts; broken videos; malformed ground truth; a picture folder that vanishes during a batch; an
// output folder that cannot be written. Each table row says what must happen (the exit status,
// the message naming the file, what the records and the report hold) and every batch must go on
// past the bad entry and leave the picture folder exactly as the test made it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <sstream>

#include "cli/test_support.h"
#include "evaluation/batch_runner.h"
#include "evaluation/batch_summary.h"
#include "evaluation/csv.h"
#include "evaluation/ground_truth.h"
#include "evaluation/picture_list.h"
#include "testing/small_mount.h"

namespace trellon::cli {
namespace {

namespace fs = std::filesystem;
using testing::DemoScene;
using testing::DemoSceneDir;
using testing::ReadFile;
using testing::RunInProcess;
using testing::TempFolder;
using testing::WriteFile;

std::string WalkPath() { return DemoScene(1); }
const std::string kUndecodable = "not a picture that can be decoded";

cv::Mat Walk() { return cv::imread(WalkPath(), cv::IMREAD_COLOR); }

cv::Mat WalkAt(int width, int height, int interpolation = cv::INTER_AREA, int scene = 1) {
  cv::Mat resized;
  cv::resize(cv::imread(DemoScene(scene), cv::IMREAD_COLOR), resized, cv::Size(width, height), 0, 0,
             interpolation);
  return resized;
}

std::string Encoded(const cv::Mat& image, const std::string& extension = ".bmp") {
  std::vector<uchar> bytes;
  EXPECT_TRUE(cv::imencode(extension, image, bytes)) << extension;
  return std::string(bytes.begin(), bytes.end());
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::vector<CsvRow> CsvRows(const std::string& text) {
  std::vector<CsvRow> rows;
  std::string error;
  EXPECT_TRUE(ParseCsv(text, &rows, &error)) << error << "\n" << text;
  return rows;
}

// Every entry below `folder` with its size ("folder", "other" for a pipe), to show that a run
// wrote nothing there.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = fs::relative(it->path(), folder).string();
    contents[name] = it->is_directory()      ? "folder"
                     : it->is_regular_file() ? std::to_string(fs::file_size(it->path()))
                                             : "other";
  }
  return contents;
}

// The batch CSV's columns (see README): name,width,height,x,y,score,found,gt_x,gt_y,distance,ms.
enum Column { kName, kWidth, kHeight, kX, kY, kScore, kFound, kGtX, kGtY, kDistance };

enum class Expect {
  kUnreadable,  // estimate: status 1; batch: skipped; both name the file and `detail`
  kNoEstimate,  // processed quietly: found=false, the point (0, 0), score 0
  kSameAs,      // processed: the same estimate as the picture named `detail`
};

struct PictureCase {
  std::string name;
  std::string bytes;
  Expect expect;
  std::string detail;
  cv::Size size;      // of a readable picture
  bool pipe = false;  // a named pipe instead of a file; nothing ever writes to it
};

TEST(BadInputTest, EveryPictureIsEstimatedOrNamedAndTheBatchGoesOn) {
  const cv::Mat walk = Walk();
  ASSERT_FALSE(walk.empty()) << WalkPath();
  const std::string bmp = Encoded(walk);
  cv::Mat gray, grayAsColour, bgra;
  cv::cvtColor(walk, gray, cv::COLOR_BGR2GRAY);
  cv::cvtColor(gray, grayAsColour, cv::COLOR_GRAY2BGR);
  cv::cvtColor(walk, bgra, cv::COLOR_BGR2BGRA);
  const cv::Size full = walk.size();
  const std::string gray8 = Encoded(gray);
  ASSERT_EQ(gray8[28], 8) << "an 8-bit palette bitmap";
  const std::string bgra32 = Encoded(bgra);
  ASSERT_EQ(bgra32[28], 32) << "a 32-bit bitmap";

  const std::vector<PictureCase> kCases = {
      {"walk.bmp", bmp, Expect::kSameAs, "walk.bmp", full},
      {"cut-in-header.bmp", bmp.substr(0, 30), Expect::kUnreadable, kUndecodable, {}},
      {"cut-in-pixels.bmp", bmp.substr(0, bmp.size() / 2), Expect::kUnreadable, kUndecodable, {}},
      // OpenCV decodes by content: a PNG under a .bmp name is a picture, the same pixels as walk.
      {"png-inside.bmp", Encoded(walk, ".png"), Expect::kSameAs, "walk.bmp", full},
      {"text.bmp", "a walkway, in words\n", Expect::kUnreadable, kUndecodable, {}},
      {"empty.bmp", "", Expect::kUnreadable, "an empty file", {}},
      // Reading would wait for a writer forever.
      {"pipe.bmp", "", Expect::kUnreadable, "not a regular file", {}, /*pipe=*/true},
      // Too small for any line segment: estimated quietly as "no estimate".
      {"1x1.bmp", Encoded(WalkAt(1, 1)), Expect::kNoEstimate, "", {1, 1}},
      {"1x100.bmp", Encoded(WalkAt(1, 100)), Expect::kNoEstimate, "", {1, 100}},
      {"100x1.bmp", Encoded(WalkAt(100, 1)), Expect::kNoEstimate, "", {100, 1}},
      {"2x2.bmp", Encoded(WalkAt(2, 2)), Expect::kNoEstimate, "", {2, 2}},
      {"20x100.bmp", Encoded(WalkAt(20, 100)), Expect::kNoEstimate, "", {20, 100}},
      {"21x21.bmp", Encoded(WalkAt(21, 21)), Expect::kNoEstimate, "", {21, 21}},
      // Gray is read as colour by replicating the channel; the alpha channel is dropped.
      {"gray.bmp", gray8, Expect::kSameAs, "gray-as-colour.bmp", full},
      {"gray-as-colour.bmp", Encoded(grayAsColour), Expect::kSameAs, "gray-as-colour.bmp", full},
      {"bgra.bmp", bgra32, Expect::kSameAs, "walk.bmp", full},
  };
  TempFolder pictures, output;
  for (const PictureCase& c : kCases) {
    if (c.pipe) {
      ASSERT_EQ(mkfifo((pictures / c.name).c_str(), 0644), 0);
    } else {
      WriteFile(pictures / c.name, c.bytes);
    }
  }
  fs::create_directory(pictures / "x.bmp");  // a folder, listed but no picture
  const auto before = Contents(pictures.path());

  // Each picture alone through `estimate`, one fresh estimator each.
  std::map<std::string, CsvRow> estimates;
  for (const PictureCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = pictures / c.name;
    const auto result = RunInProcess({"estimate", "--csv", path});
    const std::vector<CsvRow> rows = CsvRows(result.out);
    if (c.expect == Expect::kUnreadable) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(rows.size(), 1u) << "the header alone";
      EXPECT_EQ(Count(result.err, "cannot read picture " + path + ": " + c.detail), 1u)
          << result.err;
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(rows.size(), 2u);
    estimates[c.name] = rows[1];
  }
  for (const PictureCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.expect == Expect::kUnreadable) continue;
    ASSERT_EQ(estimates[c.name].size(), 8u);
    if (c.expect == Expect::kNoEstimate) {
      EXPECT_EQ(estimates[c.name], (CsvRow{pictures / c.name, "0", "0", estimates[c.name][3], "0",
                                           "false", "edges", ""}));
    } else if (c.expect == Expect::kSameAs) {
      ASSERT_EQ(estimates[c.detail].size(), 8u);
      EXPECT_EQ(estimates[c.detail][5], "true") << "the reference has an estimate";
      const CsvRow& row = estimates[c.name];
      const CsvRow& reference = estimates[c.detail];
      EXPECT_EQ(CsvRow(row.begin() + 1, row.begin() + 3),
                CsvRow(reference.begin() + 1, reference.begin() + 3));
      EXPECT_EQ(CsvRow(row.begin() + 4, row.end()), CsvRow(reference.begin() + 4, reference.end()));
    }
  }
  {
    const std::string path = pictures / "x.bmp";
    const auto result = RunInProcess({"estimate", path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Count(result.err, "cannot read picture " + path + ": a folder"), 1u) << result.err;
  }

  // All of them through one worker of `batch`, in list order: no estimate leaks into the next.
  const auto result = RunInProcess({"batch", "--jobs", "1", "--output", output.path(), "--csv",
                                    output / "run.csv", pictures.path()});
  EXPECT_EQ(result.status, 3) << result.err;
  EXPECT_EQ(result.out, std::string(kNothingScoredSentence) + "\n");
  EXPECT_EQ(Count(result.err, pictures / "x.bmp"), 0u) << "a folder is no picture: " << result.err;
  std::vector<std::string> readable;
  size_t unreadable = 0;
  for (const PictureCase& c : kCases) {
    if (c.expect != Expect::kUnreadable) {
      readable.push_back(c.name);
      continue;
    }
    ++unreadable;
    EXPECT_EQ(Count(result.err, "cannot read picture " + (pictures / c.name) + ": " + c.detail), 1u)
        << result.err;
  }
  EXPECT_EQ(Count(result.err, "cannot read picture"), unreadable) << result.err;
  EXPECT_NE(result.err.find("pictures: " + std::to_string(readable.size()) +
                            " processed, 0 scored, " + std::to_string(unreadable) + " unreadable"),
            std::string::npos)
      << result.err;
  std::sort(readable.begin(), readable.end(), LessIgnoringCase);
  const std::vector<CsvRow> rows = CsvRows(ReadFile(output / "run.csv"));
  ASSERT_EQ(rows.size(), readable.size() + 1);
  for (size_t i = 0; i < readable.size(); ++i) {
    SCOPED_TRACE(readable[i]);
    const CsvRow& row = rows[i + 1];
    const CsvRow& alone = estimates[readable[i]];
    const auto c = std::find_if(kCases.begin(), kCases.end(),
                                [&](const PictureCase& k) { return k.name == readable[i]; });
    EXPECT_EQ(row[kName], readable[i]);
    EXPECT_EQ(row[kWidth] + "x" + row[kHeight],
              std::to_string(c->size.width) + "x" + std::to_string(c->size.height));
    EXPECT_EQ((CsvRow{row[kX], row[kY], row[kScore], row[kFound]}),
              (CsvRow{alone[1], alone[2], alone[4], alone[5]}));
  }
  EXPECT_EQ(Contents(pictures.path()), before);
}

// A separate `trellon-cli estimate` process on an 8000x6000 picture; its peak resident set comes
// from wait4. The decoded picture alone is 144 MB; the pipeline keeps a few working images of it.
TEST(BadInputTest, AnEightThousandPixelWidePictureRunsInBoundedMemory) {
  constexpr int kWidth = 8000, kHeight = 6000;
  constexpr double kMaxBytesPerPixel = 48;
  TempFolder folder;
  const std::string picture = folder / "huge.bmp";
  // Scene 5 keeps edges strong enough for an estimate when blown up this far; most do not.
  ASSERT_TRUE(cv::imwrite(picture, WalkAt(kWidth, kHeight, cv::INTER_LINEAR, 5)));
  const std::string outPath = folder / "out.csv";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {TRELLON_CLI_PATH, "estimate", "--csv", picture};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, TRELLON_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::vector<CsvRow> rows = CsvRows(ReadFile(outPath));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][5], "true");
  EXPECT_GT(std::stoi(rows[1][1]), 0);
  EXPECT_LT(std::stoi(rows[1][1]), kWidth);
  EXPECT_GT(std::stoi(rows[1][2]), 0);
  EXPECT_LT(std::stoi(rows[1][2]), kHeight);
  const double peakBytes = usage.ru_maxrss * 1024.0;  // Linux reports kilobytes
  std::printf("8000x6000 estimate: peak resident set %.0f MB (%.1f bytes per pixel), %s ms\n",
              peakBytes / 1e6, peakBytes / (double{kWidth} * kHeight), rows[1][3].c_str());
  EXPECT_LE(peakBytes, kMaxBytesPerPixel * kWidth * kHeight);
}

constexpr int kVideoFrames = 10;

void WriteVideo(const std::string& path, const char* codec, int frames) {
  cv::VideoWriter writer(path, cv::CAP_FFMPEG,
                         cv::VideoWriter::fourcc(codec[0], codec[1], codec[2], codec[3]), 10,
                         cv::Size(320, 240));
  ASSERT_TRUE(writer.isOpened()) << path;
  const cv::Mat frame = WalkAt(320, 240);
  for (int i = 0; i < frames; ++i) writer.write(frame);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(BadInputTest, AVideoGivesTheFramesItHoldsAndSaysWhyItStopped) {
  TempFolder folder;
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
    int status;
    int minFrames, maxFrames;
    const char* message;  // "" for none; {path} and {frames} stand for the file and the count
  } kCases[] = {
      {"cut.avi",
       [](const std::string& path) {
         WriteVideo(path, "MJPG", kVideoFrames);
         fs::resize_file(path, fs::file_size(path) * 4 / 10);
       },
       0, 1, kVideoFrames - 1,
       "{path} ended after {frames} of 10 frames; the file looks truncated"},
      {"no-frames.avi", [](const std::string& path) { WriteVideo(path, "MJPG", 0); }, 2, 0, 0,
       "no frame could be read from {path}"},
      {"CLIP.WMV", [](const std::string& path) { WriteVideo(path, "WMV2", 5); }, 0, 5, 5, ""},
      {"notes.avi", [](const std::string& path) { WriteFile(path, "frame one: a walkway\n"); }, 2,
       0, 0, "cannot open the video file {path}"},
      {"riff.avi", [](const std::string& path) { WriteFile(path, "RIFF but nothing else"); }, 2, 0,
       0, "{path}"},
      {"missing.avi", [](const std::string&) {}, 2, 0, 0, "cannot open the video file {path}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    c.make(path);
    const auto result = RunInProcess({"video", path});
    EXPECT_EQ(result.status, c.status) << result.err;
    int frames = 0;
    if (!result.out.empty()) {
      const std::vector<CsvRow> rows = CsvRows(result.out);
      ASSERT_GE(rows.size(), 1u);
      EXPECT_EQ(rows[0], (CsvRow{"frame", "x", "y", "ms"}));
      frames = static_cast<int>(rows.size()) - 1;
      for (int i = 0; i < frames; ++i) EXPECT_EQ(rows[i + 1][0], std::to_string(i));
    }
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
    const std::string message =
        Replaced(Replaced(c.message, "{path}", path), "{frames}", std::to_string(frames));
    if (message.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(Count(result.err, message), 1u) << result.err;
    }
  }
}

TEST(BadInputTest, OnlyAValidFifthLineScoresAPicture) {
  const std::string kLongLine(10 << 20, '7');
  // A tiny BMP whose own bytes read as a ground-truth file with "30 20" on its fifth line.
  cv::Mat pointInPixels(1, 6, CV_8UC3);
  std::copy_n("\n\n\n\n30 20\nxxxxxxxx", 18, pointInPixels.data);
  const std::string selfPointing = Encoded(pointInPixels);

  const struct {
    const char* name;     // the picture; its ground truth has the same name with ".txt"
    std::string truth;    // the ground-truth file's contents
    bool truthIsAFolder;  // the ".txt" is a folder instead
    int x, y;             // the point scored against; 0 for none
  } kCases[] = {
      {"crlf", "a\r\nb\r\nc\r\nd\r\n120 80\r\n", false, 120, 80},
      {"no-line-end", "a\nb\nc\nd\n120 80", false, 120, 80},
      {"no-fifth-line", "a\nb\nc\nd\n", false, 0, 0},
      {"one-number", "a\nb\nc\nd\n120\n", false, 0, 0},
      {"negative", "a\nb\nc\nd\n-120 80\n", false, 0, 0},
      {"zero", "a\nb\nc\nd\n120 0\n", false, 0, 0},
      {"long-first-line", kLongLine + "\nb\nc\nd\n120 80\n", false, 120, 80},
      {"long-fifth-line", "a\nb\nc\nd\n" + kLongLine + "\n", false, 0, 0},
      {"binary",
       [] {
         std::string bytes;
         for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>(i & 0xff));
         return bytes;
       }(),
       false, 0, 0},
      {"folder", "", true, 0, 0},
  };
  TempFolder pictures, output;
  for (const auto& c : kCases) {
    fs::create_symlink(WalkPath(), pictures / (std::string(c.name) + ".bmp"));
    const std::string truth = pictures / (std::string(c.name) + ".txt");
    if (c.truthIsAFolder) {
      fs::create_directory(truth);
    } else {
      WriteFile(truth, c.truth);
    }
  }
  // "UPPER.BMP" has no ground-truth name (".bmp" is replaced in that letter case only), so it is
  // not scored, although its own bytes would read as a point.
  WriteFile(pictures / "UPPER.BMP", selfPointing);
  int x = 0, y = 0;
  ASSERT_EQ(ReadGroundTruthFile(pictures / "UPPER.BMP", &x, &y), 1);
  ASSERT_EQ(std::make_pair(x, y), std::make_pair(30, 20));
  const auto before = Contents(pictures.path());

  const auto result = RunInProcess({"batch", "--jobs", "2", "--output", output.path(), "--csv",
                                    output / "run.csv", pictures.path()});
  EXPECT_EQ(result.status, 0) << result.err;
  std::map<std::string, CsvRow> rows;
  for (const CsvRow& row : CsvRows(ReadFile(output / "run.csv"))) rows[row[kName]] = row;
  ASSERT_EQ(rows.size(), std::size(kCases) + 2) << "each picture and the header";
  EXPECT_EQ(rows["UPPER.BMP"][kGtX] + rows["UPPER.BMP"][kGtY], "");
  size_t scored = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CsvRow& row = rows[std::string(c.name) + ".bmp"];
    ASSERT_EQ(row.size(), 13u);
    if (c.x == 0) {
      EXPECT_EQ(row[kGtX] + row[kGtY] + row[kDistance], "") << "not scored";
      continue;
    }
    ++scored;
    EXPECT_EQ(row[kGtX] + " " + row[kGtY], std::to_string(c.x) + " " + std::to_string(c.y));
    EXPECT_NE(row[kDistance], "");
  }
  EXPECT_EQ(testing::Lines(ReadFile(output / "VP_Distance.txt")).size(), scored);
  EXPECT_NE(result.err.find("pictures: " + std::to_string(std::size(kCases) + 1) + " processed, " +
                            std::to_string(scored) + " scored, 0 unreadable"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(Contents(pictures.path()), before);
}

// The runner reports each finished picture: the hook removes pictures after the first one, as
// another program might between the listing and the run.
TEST(BadInputTest, PicturesThatVanishAfterListingAreNamedAndTheRestProcessed) {
  const struct {
    const char* what;
    std::vector<std::string> removed;  // below the folder; "" for the folder itself
    std::vector<bool> processed;       // a.bmp, b.bmp, c.bmp
  } kCases[] = {
      {"one picture", {"b.bmp"}, {true, false, true}},
      {"the whole folder", {""}, {true, false, false}},
  };
  const std::vector<std::string> names = {"a.bmp", "b.bmp", "c.bmp"};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder pictures;
    testing::LinkDemoScene(pictures.path(), 1, "a");
    testing::LinkDemoScene(pictures.path(), 2, "b");
    testing::LinkDemoScene(pictures.path(), 3, "c");
    BatchSettings settings;
    settings.folder = pictures.path();
    settings.jobs = 1;
    settings.onPictureDone = [&](size_t done) {
      if (done != 1) return;
      for (const std::string& name : c.removed) fs::remove_all(pictures / name);
    };
    std::ostringstream out, err;
    Console console(out, err);
    const auto results = RunBatchPictures(names, settings, console);
    ASSERT_EQ(results.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      const std::string message = "cannot read picture " + (pictures / names[i]) + ": no such file";
      EXPECT_EQ(results[i].has_value(), c.processed[i]);
      EXPECT_EQ(Count(err.str(), message), c.processed[i] ? 0u : 1u) << err.str();
      if (results[i]) {
        EXPECT_TRUE(results[i]->hasGroundTruth);
      }
    }
  }
}

// A CSV line without its fourth field, the milliseconds of `estimate --csv` and `video`, the one
// value that differs from run to run; lines without commas (the mean) stay whole.
std::string WithoutMilliseconds(const std::string& line) {
  const size_t third = line.find(',', line.find(',', line.find(',') + 1) + 1);
  if (third == std::string::npos) return line;
  const size_t fourth = line.find(',', third + 1);
  return line.substr(0, third) + (fourth == std::string::npos ? "" : line.substr(fourth));
}

// Three places no file can be written to: a path under a regular file (even root cannot make it),
// a read-only file system and a full one. The run still estimates every picture and frame and
// prints its results; each file that cannot be written is named once with its real cause, a video
// left unwritten leaves no partial file, and the exit status is 4. Inspection bitmaps are no
// results: the status stays, but the bitmaps missing are explained.
TEST(BadInputTest, AnUnwritableOutputIsNamedOnceWithItsCauseAndTheRunGoesOn) {
  TempFolder pictures, output, videoFolder;
  testing::LinkDemoScene(pictures.path(), 1, "a");
  testing::LinkDemoScene(pictures.path(), 2, "b", /*withGroundTruth=*/false);
  const std::string video = videoFolder / "walk.avi";
  WriteVideo(video, "MJPG", 3);
  const auto before = Contents(pictures.path());

  const std::string writable = output / "ok";
  const auto good = RunInProcess({"batch", "--output", writable, pictures.path()});
  ASSERT_EQ(good.status, 0) << good.err;
  const auto goodVideo = RunInProcess({"video", video});
  ASSERT_EQ(goodVideo.status, 0) << goodVideo.err;
  const auto goodEstimate = RunInProcess({"estimate", "--csv", pictures / "a.bmp"});
  ASSERT_EQ(goodEstimate.status, 0) << goodEstimate.err;

  const std::string blocker = output / "plain-file";
  WriteFile(blocker, "");
  trellon::testing::SmallMount readOnly(200);
  TRELLON_REQUIRE_MOUNT(readOnly);
  ASSERT_TRUE(readOnly.MakeReadOnly());
  trellon::testing::SmallMount full(200);
  TRELLON_REQUIRE_MOUNT(full);
  full.Fill();

  const struct {
    const char* what;
    std::string root;
    std::string cause;
    // The folder given to --inspect is made (a full disk still takes a folder), so only its first
    // bitmap fails.
    bool inspectFolderMade;
  } kPlaces[] = {
      {"under a file", blocker, "Not a directory", false},
      {"read-only", readOnly.path().string(), "Read-only file system", false},
      {"full", full.path().string(), "No space left on device", true},
  };
  for (const auto& place : kPlaces) {
    SCOPED_TRACE(place.what);
    const std::string root = place.root;
    const std::string cause = ": " + place.cause;
    auto inspectMessage = [&](const std::string& firstBitmap) {
      return place.inspectFolderMade
                 ? "cannot write the inspection bitmap " + root + "/inspect/" + firstBitmap +
                       cause + "; the run goes on, and further bitmaps failing so are not named"
                 : "cannot write inspection bitmaps into " + root + "/inspect" + cause +
                       "; going on without them";
    };
    const struct {
      const char* what;
      std::vector<std::string> args;
      std::string out;                    // standard output, as with a writable output
      std::vector<std::string> messages;  // each said once, and no other "cannot write"
      std::string summary;                // a further line the error stream holds
      int status;
    } kCases[] = {
        {"batch",
         {"batch", "--output", root + "/out", "--csv", root + "/run.csv", "--json",
          root + "/run.json", "--plot-normalised", root + "/normalised.png", "--html",
          root + "/page.html", pictures.path()},
         good.out,
         {"cannot write " + root + "/out/VP_Distance.txt" + cause,
          "cannot write " + root + "/out/VP_Accuracy.png" + cause,
          "cannot write " + root + "/run.csv" + cause, "cannot write " + root + "/run.json" + cause,
          "cannot write " + root + "/normalised.png" + cause,
          "cannot write " + root + "/page.html" + cause},
         "pictures: 2 processed, 1 scored, 0 unreadable",
         4},
        {"video",
         {"video", "--out", root + "/marked.avi", video},
         goodVideo.out,
         {"cannot write the video file " + root + "/marked.avi" + cause +
          "; the frames are still estimated"},
         "",
         4},
        {"estimate --inspect",
         {"estimate", "--csv", "--inspect", root + "/inspect", pictures / "a.bmp"},
         goodEstimate.out,
         {inspectMessage("original.bmp")},
         "Num Line Seg",
         0},
        // One worker: the first bitmap that fails is then the first picture's.
        {"batch --inspect",
         {"batch", "--jobs", "1", "--output", writable, "--inspect", root + "/inspect",
          pictures.path()},
         good.out,
         {inspectMessage("a.bmp/original.bmp")},
         "pictures: 2 processed, 1 scored, 0 unreadable",
         0},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.what);
      const auto result = RunInProcess(c.args);
      EXPECT_EQ(result.status, c.status) << result.err;
      const std::vector<std::string> lines = testing::Lines(result.out);
      const std::vector<std::string> expected = testing::Lines(c.out);
      ASSERT_EQ(lines.size(), expected.size()) << result.out;
      for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(WithoutMilliseconds(lines[i]), WithoutMilliseconds(expected[i]));
      }
      EXPECT_EQ(Count(result.err, "cannot write"), c.messages.size()) << result.err;
      for (const std::string& message : c.messages) {
        EXPECT_EQ(Count(result.err, message), 1u) << result.err;
      }
      EXPECT_NE(result.err.find(c.summary), std::string::npos) << result.err;
    }
    // Nothing half-written is left: a full disk holds its filler and the empty folders only.
    if (place.inspectFolderMade) {
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "filler") << entry.path();
      }
    }
  }
  EXPECT_EQ(Contents(pictures.path()), before);
}

}  // namespace
}  // namespace trellon::cli
