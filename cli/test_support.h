// Helpers shared by the command line's tests: a temporary folder removed at the end, running a
// command in-process on string streams, and reading files back.
#ifndef TRELLON_CLI_TEST_SUPPORT_H_
#define TRELLON_CLI_TEST_SUPPORT_H_

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "evaluation/console.h"
#include "testing/temp_folder.h"
#include "testing/test_scenes.h"

namespace trellon::cli::testing {

using trellon::testing::TempFolder;

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline CliResult RunInProcess(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Console console(out, err);
  CliResult result;
  result.status = RunCli(args, console, MakeVideoFileReader);
  result.out = out.str();
  result.err = err.str();
  return result;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

inline void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The folder of the rendered demo scenes, and its picture `number` (from 1, as in its name).
inline std::string DemoSceneDir() {
  return trellon::testing::SceneFolder(trellon::testing::kDemoScenes).string();
}
inline std::string DemoScene(int number) {
  return trellon::testing::ScenePicture(trellon::testing::kDemoScenes, number - 1).string();
}

// Demo scene `number` (and its ground truth, when `withGroundTruth`) linked into `folder` under
// the name `as`.
inline void LinkDemoScene(const std::string& folder, int number, const std::string& as,
                          bool withGroundTruth = true) {
  namespace fs = std::filesystem;
  const fs::path picture = DemoScene(number);
  fs::create_symlink(picture, fs::path(folder) / (as + ".bmp"));
  if (withGroundTruth) {
    fs::create_symlink(fs::path(picture).replace_extension(".txt"),
                       fs::path(folder) / (as + ".txt"));
  }
}

}  // namespace trellon::cli::testing

#endif  // TRELLON_CLI_TEST_SUPPORT_H_
