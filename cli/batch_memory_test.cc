// A long batch holds its memory: 1000 pictures (the demo scenes repeated through symlinks) run
// through the batch runner in-process, and the resident set measured after picture 50 and at the
// end may grow by at most 5 %.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/test_support.h"
#include "evaluation/batch_runner.h"
#include "tools/scenes_tool.h"

namespace trellon::cli {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr int kScenes = 24;
constexpr size_t kPictures = 1000;
constexpr size_t kSettledAfter = 50;
constexpr double kMaxGrowth = 0.05;

// Resident set size of this process in bytes, from /proc/self/statm (second field, in pages).
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

TEST(BatchMemoryTest, AThousandPicturesKeepTheResidentSetFlat) {
#ifdef __SANITIZE_ADDRESS__
  // AddressSanitizer holds freed blocks in its quarantine (256 MB by default) to catch late uses,
  // so the resident set there grows with the allocator's bookkeeping, not with the batch.
  GTEST_SKIP() << "the resident set under AddressSanitizer measures its quarantine";
#endif
  TempFolder scenes, pictures;
  std::ostringstream out, err;
  ASSERT_EQ(scenes::RunScenesTool({"--count", std::to_string(kScenes), "--width", "640", "--height",
                                   "480", "--seed", "1", "--prefix", "scene", scenes.path()},
                                  out, err),
            0)
      << err.str();
  std::vector<std::string> rendered;
  for (const auto& entry : fs::directory_iterator(scenes.path())) {
    if (entry.path().extension() == ".bmp") rendered.push_back(entry.path().filename().string());
  }
  std::sort(rendered.begin(), rendered.end());
  ASSERT_EQ(rendered.size(), static_cast<size_t>(kScenes));

  std::vector<std::string> names;
  for (size_t i = 0; i < kPictures; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04zu.bmp", i);
    fs::create_symlink(fs::path(scenes.path()) / rendered[i % rendered.size()],
                       fs::path(pictures.path()) / name);
    names.push_back(name);
  }

  // One worker: its estimator is still alive when the last picture is done, so the two samples
  // see the same working set.
  size_t settled = 0, end = 0;
  BatchSettings settings;
  settings.folder = pictures.path();
  settings.jobs = 1;
  settings.onPictureDone = [&](size_t done) {
    if (done == kSettledAfter) settled = ResidentBytes();
    if (done == kPictures) end = ResidentBytes();
  };
  std::ostringstream resultsOut, resultsErr;
  Console console(resultsOut, resultsErr);
  const auto results = RunBatchPictures(names, settings, console);

  ASSERT_EQ(results.size(), kPictures);
  for (size_t i = 0; i < kPictures; ++i) ASSERT_TRUE(results[i]) << names[i];
  ASSERT_GT(settled, 0u);
  const double growth = static_cast<double>(end) / static_cast<double>(settled) - 1.0;
  std::printf("resident set: %.1f MB after %zu pictures, %.1f MB after %zu (%+.2f %%)\n",
              settled / 1e6, kSettledAfter, end / 1e6, kPictures, growth * 100.0);
  EXPECT_LE(growth, kMaxGrowth) << "from " << settled << " to " << end << " bytes";
}

}  // namespace
}  // namespace trellon::cli
