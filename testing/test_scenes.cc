/*
 * Maps a set name to a folder of rendered pictures, rendering it on first demand. A fixed table
 * gives each set its generator options; the folder lookup finds the entry, returns a folder that
 * already exists, and otherwise runs the generator and moves the result into place. The picture
 * lookups go through the same path, so asking for a picture can trigger a rendering.
 */
#include "testing/test_scenes.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tools/scenes_tool.h"

namespace trellon::testing {
namespace {

namespace fs = std::filesystem;

struct SceneSet {
  const char* name;
  std::vector<std::string> generatorArguments;  // trellon-scenes' options, less the folder
};

// Seeds differ between sets so that no two sets share a scene.
const std::vector<SceneSet>& SceneSets() {
  // Built once and kept for the life of the program, so the references FindSet hands out stay
  // valid.
  static const std::vector<SceneSet> sets = {
      {kDemoScenes, {"--count", "24", "--width", "640", "--height", "480", "--seed", "1"}},
      {kSmallScenes, {"--count", "48", "--width", "320", "--height", "240", "--seed", "2"}},
      {kLargeScenes, {"--count", "4", "--width", "1280", "--height", "960", "--seed", "3"}},
      {kFewSegmentScenes,
       {"--count", "8", "--width", "640", "--height", "480", "--seed", "4", "--blur", "4"}},
      {kNoCandidateScenes,
       {"--count", "4", "--width", "640", "--height", "480", "--seed", "5", "--blur", "16"}},
  };
  return sets;
}

const SceneSet& FindSet(const std::string& name) {
  for (const SceneSet& set : SceneSets()) {
    if (name == set.name) return set;
  }
  throw std::runtime_error("no scene set named \"" + name + "\"");
}

}  // namespace

std::vector<std::string> SceneSetNames() {
  std::vector<std::string> names;
  for (const SceneSet& set : SceneSets()) names.push_back(set.name);
  return names;
}

fs::path SceneFolder(const std::string& name) {
  const SceneSet& set = FindSet(name);
  fs::path folder = fs::path(TRELLON_TEST_SCENES_DIR) / set.name;
  // An existing folder is taken as it is, so a changed table entry shows only after the old folder
  // is removed.
  if (fs::is_directory(folder)) return folder;

  // Rendered beside the final name and renamed into place: a reader never sees half a set, and of
  // two processes rendering at once the second's rename finds the folder there and is dropped.
  const fs::path partial = folder.string() + ".partial-" + std::to_string(getpid());
  std::error_code ignored;
  // An earlier process with the same id may have left a partial folder behind.
  fs::remove_all(partial, ignored);
  std::vector<std::string> arguments = set.generatorArguments;
  arguments.push_back(partial.string());
  std::ostringstream out, err;
  if (scenes::RunScenesTool(arguments, out, err) != scenes::kScenesOk) {
    fs::remove_all(partial, ignored);
    throw std::runtime_error("cannot render the scene set \"" + name + "\": " + err.str());
  }
  std::error_code renamed;
  fs::rename(partial, folder, renamed);
  // Renaming onto a folder that already has files fails, and this process's copy is then surplus.
  if (renamed) fs::remove_all(partial, ignored);
  // A failed rename matters only if the folder is still absent; when another process placed it
  // first, that one is returned.
  if (!fs::is_directory(folder)) {
    throw std::runtime_error("cannot place the scene set at " + folder.string() + ": " +
                             renamed.message());
  }
  return folder;
}

std::vector<fs::path> ScenePictures(const std::string& set) {
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(SceneFolder(set))) {
    if (entry.path().extension() == ".bmp") pictures.push_back(entry.path());
  }
  std::sort(pictures.begin(), pictures.end());
  return pictures;
}

// Lists and sorts the folder on each call; at() does the range check.
fs::path ScenePicture(const std::string& set, size_t index) { return ScenePictures(set).at(index); }

}  // namespace trellon::testing
