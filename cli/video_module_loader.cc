/*
 * Finds the video module on disk, loads it and keeps its entry function for the life of the
 * process. Load tries the places in order and records either the function or a reason;
 * LoadVideoReader calls that function for each new reader.
 */
#include "cli/video_module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace trellon::cli {

namespace {

using NewReader = VideoReader* (*)();

// The module's entry, loaded once per process; null with the reason when it could not be.
struct LoadedModule {
  NewReader newReader = nullptr;
  std::string problem;
};

LoadedModule Load() {
  LoadedModule loaded;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    loaded.problem = "cannot find the program's own folder: " + error.message();
    return loaded;
  }
  const std::filesystem::path folder = program.parent_path();
  // For a program at /opt/bin/trellon-cli these are /opt/bin/trellon-video.so, then
  // /opt/lib/trellon/trellon-video.so; the working directory plays no part.
  const std::vector<std::filesystem::path> places = {
      folder / kVideoModuleName, folder / ".." / "lib" / "trellon" / kVideoModuleName};
  for (const std::filesystem::path& place : places) {
    if (!std::filesystem::exists(place, error)) {
      // Missing places collect as "A, nor B"; the words before them are added after the loop.
      loaded.problem +=
          (loaded.problem.empty() ? "" : ", nor ") + place.lexically_normal().string();
      continue;
    }
    // Never unloaded: the readers it made run its code until the program ends.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A module that exists but does not load ends the search, with the loader's own message as the
    // reason.
    if (module == nullptr) {
      loaded.problem = dlerror();
      return loaded;
    }
    loaded.newReader = reinterpret_cast<NewReader>(dlsym(module, "trellon_new_video_reader"));
    if (loaded.newReader == nullptr) loaded.problem = place.string() + " has no video reader";
    return loaded;
  }
  loaded.problem = "no video module at " + loaded.problem;
  return loaded;
}

}  // namespace

std::unique_ptr<VideoReader> LoadVideoReader(std::string* problem) {
  // A failure is kept as well: later calls report it again without another search.
  static const LoadedModule module = Load();
  if (module.newReader == nullptr) {
    *problem = module.problem;
    return nullptr;
  }
  return std::unique_ptr<VideoReader>(module.newReader());
}

}  // namespace trellon::cli
