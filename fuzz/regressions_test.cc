// Every input kept in fuzz/regressions/<target>/ once made a fuzz target fail; each must now run
// through its target without a crash, a sanitizer report or an abort.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace trellon {
namespace {

namespace fs = std::filesystem;

void RunAll(const std::string& target, void (*run)(const uint8_t*, size_t)) {
  const fs::path dir = fs::path(TRELLON_REGRESSIONS_DIR) / target;
  if (!fs::is_directory(dir)) return;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().front() == '.') continue;  // the folder's placeholder
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    run(bytes.data(), bytes.size());
  }
}

TEST(FuzzRegressionsTest, KeptInputsRunCleanly) {
  PrepareFuzzing();
  RunAll("ground_truth", FuzzGroundTruth);
  RunAll("labels", FuzzLabels);
  RunAll("records", FuzzRecords);
  RunAll("picture", FuzzPicture);
  RunAll("video", FuzzVideo);
  RunAll("methods", FuzzMethods);
}

}  // namespace
}  // namespace trellon
