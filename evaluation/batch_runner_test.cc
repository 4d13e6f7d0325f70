// The batch below the faces: several workers give the records and the inspection bitmaps of one,
// a stop request ends a batch early, and settings no batch can run with are refused with a reason.
// The parallel cases run under ThreadSanitizer in `make test-thread`.
#include "evaluation/batch_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <opencv2/core/utility.hpp>
#include <sstream>

#include "testing/bitmap_record.h"
#include "testing/temp_folder.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// Demo scene `index` and its ground truth linked into `folder` as NAME.bmp and NAME.txt.
void LinkScene(const std::filesystem::path& folder, size_t index, const std::string& name) {
  const std::filesystem::path picture = testing::ScenePicture(testing::kDemoScenes, index);
  std::filesystem::create_symlink(picture, folder / (name + ".bmp"));
  // GroundTruthPath turns p0.bmp into p0.txt, so both links must share `name` for the picture to
  // be scored.
  std::filesystem::create_symlink(std::filesystem::path(picture).replace_extension(".txt"),
                                  folder / (name + ".txt"));
}

// What one batch leaves behind: records in the order of the names, the whole error stream, and the
// counts in the order the callbacks took the lock, which with several workers need not be
// ascending.
struct BatchRun {
  std::vector<std::optional<PictureRecord>> records;
  std::string messages;
  std::vector<size_t> done;
};

// Runs `names` through RunBatchPictures on string streams, so a test can compare two runs that
// differ in `jobs` and the inspection folder alone.
BatchRun RunBatch(const std::string& folder, const std::vector<std::string>& names, int jobs,
                  EstimationMethod method, const std::string& inspect) {
  std::ostringstream out, err;
  Console console(out, err);
  console.SetWarningPrefix("face: ");
  BatchSettings settings;
  settings.folder = folder;
  settings.jobs = jobs;
  settings.method = method;
  settings.inspectFolder = inspect;
  BatchRun run;
  std::mutex doneMutex;
  // Workers call this from their own threads, possibly at once, and push_back on a shared vector
  // is a data race without the lock.
  settings.onPictureDone = [&](size_t done) {
    std::lock_guard<std::mutex> lock(doneMutex);
    run.done.push_back(done);
  };
  run.records = RunBatchPictures(names, settings, console);
  run.messages = err.str();
  return run;
}

TEST(BatchRunnerParallelTest, FourWorkersGiveTheRecordsAndBitmapsOfOne) {
  const testing::TempFolder pictures, one, four;
  std::vector<std::string> names;
  for (size_t i = 0; i < 6; ++i) {
    names.push_back("p" + std::to_string(i) + ".bmp");
    LinkScene(pictures.path(), i, "p" + std::to_string(i));
  }
  // A name with no file behind it, fourth of seven: the pictures after it show that a failed read
  // keeps its place in the list and shifts no other record.
  names.insert(names.begin() + 3, "missing.bmp");
  // Each method writes below its own sub-folder, so the second pass does not meet the bitmaps of
  // the first.
  for (const EstimationMethod method : {EstimationMethod::kEdges, EstimationMethod::kFused}) {
    const std::string sub = MethodName(method);
    const BatchRun alone = RunBatch(pictures.path(), names, 1, method, one / sub);
    const BatchRun together = RunBatch(pictures.path(), names, 4, method, four / sub);
    ASSERT_EQ(together.records.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      // An ASSERT, because both optionals are dereferenced below after a test of `alone` only.
      ASSERT_EQ(together.records[i].has_value(), alone.records[i].has_value()) << names[i];
      if (!alone.records[i]) continue;
      const PictureRecord &a = *alone.records[i], &b = *together.records[i];
      EXPECT_EQ(b.name, names[i]);
      EXPECT_EQ(b.method, sub);
      EXPECT_EQ(b.point, a.point) << names[i];
      EXPECT_EQ(b.score, a.score) << names[i];
      EXPECT_EQ(b.distance, a.distance) << names[i];
      EXPECT_TRUE(b.hasGroundTruth) << names[i];
      const auto bitmaps = testing::BitmapFiles(one.path() / sub / names[i]);
      // Two empty sets would compare equal below, so there must be bitmaps first.
      EXPECT_FALSE(bitmaps.empty()) << names[i];
      EXPECT_TRUE(testing::BitmapFiles(four.path() / sub / names[i]) == bitmaps) << names[i];
    }
    EXPECT_FALSE(together.records[3].has_value());
    EXPECT_NE(together.messages.find("face: cannot read picture "), std::string::npos)
        << together.messages;
    EXPECT_EQ(together.messages.find("trellon-cli"), std::string::npos) << together.messages;
    // With several workers a count of 5 may be pushed before a 4, so sort first. Seven names must
    // give seven calls and a highest count of 7: the missing picture is counted too.
    std::vector<size_t> sorted = together.done;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), names.size());
    EXPECT_EQ(sorted.back(), names.size());
  }
}

TEST(BatchRunnerParallelTest, AStopRequestEndsTheBatchAfterThePicturesAtWork) {
  const testing::TempFolder pictures;
  std::vector<std::string> names;
  for (size_t i = 0; i < 6; ++i) {
    names.push_back("p" + std::to_string(i) + ".bmp");
    LinkScene(pictures.path(), i, "p" + std::to_string(i));
  }
  for (const int jobs : {1, 3}) {
    std::ostringstream out, err;
    Console console(out, err);
    std::atomic<bool> stop{false};
    std::mutex doneMutex;
    std::vector<size_t> done;
    BatchSettings settings;
    settings.folder = pictures.path();
    settings.jobs = jobs;
    settings.stop = &stop;
    settings.onPictureDone = [&](size_t doneNow) {
      std::lock_guard<std::mutex> lock(doneMutex);
      done.push_back(doneNow);
      if (doneNow == 2) stop = true;
    };
    const auto records = RunBatchPictures(names, settings, console);
    ASSERT_EQ(records.size(), names.size());
    const auto kept =
        std::count_if(records.begin(), records.end(), [](const auto& r) { return r.has_value(); });
    // The two before the request, and at most one more per other worker that was at work.
    EXPECT_GE(kept, 2) << jobs;
    // One worker must keep exactly 2. Three workers may keep 2 to 4, since the other two can each
    // finish the picture they hold.
    EXPECT_LE(kept, 2 + (jobs - 1)) << jobs;
    EXPECT_EQ(done.size(), static_cast<size_t>(kept)) << jobs;
    if (jobs == 1) {
      // A single worker takes the names in list order, so the records kept are the first two.
      EXPECT_TRUE(records[0] && records[1] && !records[2]);
    }
  }
}

TEST(BatchRunnerTest, OpenCvWorksOnTheWorkersThreadsAloneWhileABatchRuns) {
  const testing::TempFolder pictures;
  LinkScene(pictures.path(), 0, "p");
  const int before = cv::getNumThreads();
  // A value other than the 1 expected during the batch, so that both the lowering and the return
  // to 3 can be seen.
  cv::setNumThreads(3);
  for (const int jobs : {1, 2}) {
    std::ostringstream out, err;
    Console console(out, err);
    BatchSettings settings;
    settings.folder = pictures.path();
    settings.jobs = jobs;
    // Starts at a value the check below refuses, so a callback that never ran cannot pass.
    std::atomic<int> during{0};
    settings.onPictureDone = [&](size_t) { during = cv::getNumThreads(); };
    ASSERT_TRUE(RunBatchPictures({"p.bmp"}, settings, console)[0].has_value());
    EXPECT_EQ(during, 1) << jobs << " jobs";
    EXPECT_EQ(cv::getNumThreads(), 3) << "the setting is restored after " << jobs << " jobs";
  }
  // The setting outlives the test, so later tests in this process get back what they had.
  cv::setNumThreads(before);
}

TEST(BatchSettingsTest, RefusesWhatNoBatchCanRunWith) {
  struct Case {
    const char* what;
    void (*spoil)(BatchSettings*);
    const char* reason;
  } cases[] = {
      {"no folder", [](BatchSettings* s) { s->folder.clear(); }, "folder"},
      {"no workers", [](BatchSettings* s) { s->jobs = 0; }, "jobs"},
      {"shard past its count",
       [](BatchSettings* s) {
         // Indices run from 0 to count - 1, so 3 of 3 is the first one past the end.
         s->shard = {3, 3};
       },
       "shard"},
      {"negative shard",
       [](BatchSettings* s) {
         s->shard = {-1, 2};
       },
       "shard"},
      {"unknown method", [](BatchSettings* s) { s->method = static_cast<EstimationMethod>(9); },
       "method"},
  };
  // These settings pass, so each refusal below comes from the one value its case spoils, on a
  // fresh copy.
  BatchSettings good;
  good.folder = ".";
  std::string why;
  EXPECT_TRUE(good.IsValid(&why)) << why;
  EXPECT_GE(good.jobs, 1);
  for (const Case& c : cases) {
    BatchSettings settings = good;
    c.spoil(&settings);
    why.clear();
    EXPECT_FALSE(settings.IsValid(&why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

}  // namespace
}  // namespace trellon
